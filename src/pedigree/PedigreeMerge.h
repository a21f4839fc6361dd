#pragma once
// The pedigree merge into a word-processor template: the template is
// probed for the fields it uses, then the stud name, the header and footer
// lines and every generation's fields are put in, one placeholder
// occurrence per position ("Gen<g>.<Field>", positions 1 to 2^g in search
// order), pictures into the text boxes starting with "Gen<g>.Image".
//
// The driver talks to the document through MergeCommands, so a test can
// record the commands; the window passes the Word command layer.

#include "PedigreeTree.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace vantor::pedigree {

class MergeCommands {
public:
    virtual ~MergeCommands() = default;
    enum class Template { Opened, Cancelled, NotOpened, Later };
    using OpenedLater = std::function<void(bool opened)>;
    // Lets the user choose the template and opens it. Later: the template
    // is still being opened (converted first, beside the windows' thread);
    // the layer then keeps `openedLater`, with what it holds, and calls it
    // once from the event loop, told whether the template was opened (a
    // failure has said why, a stop says nothing). It may let it go
    // uncalled: the window went meanwhile, or the program is ending.
    virtual Template chooseTemplate(const OpenedLater& openedLater) = 0;
    // One command of the layer ("Find", "Replace", "Image", "Quit", "Unset").
    virtual bool run(QString& command, QString& header, QString& value, bool& found) = 0;
    // Offers the merged document (print, save, view) until the user leaves.
    virtual void offer() = 0;
};

class MergeProgress {
public:
    virtual ~MergeProgress() = default;
    virtual void start(const QString& /*label*/, int /*maximum*/) {}
    virtual void step() {}
};

struct MergeInput {
    QString studName;
    std::array<QString, 4> headerLines;
    QString footerLine;
};

// The field names in the order the merge handles them.
const QStringList& mergeFieldNames();
// The tree's display text for a field ("Image": the picture path).
QString mergeFieldValue(const PedigreeEntry& entry, const QString& field);

enum class MergeOutcome { Cancelled, Offered, Failed, Opening };

// Runs the whole merge. Failed: the template could not be opened, or a
// header or footer line could not be put in; nothing was offered. Every
// ending after the template was chosen sends "Quit" and then "Unset".
// Opening: the template is opened later (Template::Later); the rest of the
// merge (mergeOpened on a copy of `ped` and `input`) runs once it is open,
// or the session ends when it was not. `word` and `progress` must then last
// until the layer has called back or let the call go.
MergeOutcome mergePedigree(MergeCommands& word, const PedigreeTree& ped, const MergeInput& input,
                           MergeProgress* progress = nullptr);

// The merge into the opened template: probed, filled, offered, and the
// session ended (Offered, or Failed as above).
MergeOutcome mergeOpened(MergeCommands& word, const PedigreeTree& ped, const MergeInput& input,
                         MergeProgress* progress = nullptr);

// Puts one field of generation g in, position by position, while the
// layer still finds the placeholder.
void mergeGenerationField(MergeCommands& word, const PedigreeTree& ped, int generation, const QString& field,
                          MergeProgress* progress = nullptr);

// The pedigree template shipped with the program.
QString defaultPedigreeTemplate();

}  // namespace vantor::pedigree
