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

namespace vantor::pedigree {

class MergeCommands {
public:
    virtual ~MergeCommands() = default;
    enum class Template { Opened, Cancelled, NotOpened };
    // Lets the user choose the template and opens it.
    virtual Template chooseTemplate() = 0;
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

enum class MergeOutcome { Cancelled, Offered, Failed };

// Runs the whole merge. Failed: the template could not be opened, or a
// header or footer line could not be put in; nothing was offered. Every
// ending after the template was chosen sends "Quit" and then "Unset".
MergeOutcome mergePedigree(MergeCommands& word, const PedigreeTree& ped, const MergeInput& input,
                           MergeProgress* progress = nullptr);

// Puts one field of generation g in, position by position, while the
// layer still finds the placeholder.
void mergeGenerationField(MergeCommands& word, const PedigreeTree& ped, int generation, const QString& field,
                          MergeProgress* progress = nullptr);

// The pedigree template shipped with the program.
QString defaultPedigreeTemplate();

}  // namespace vantor::pedigree
