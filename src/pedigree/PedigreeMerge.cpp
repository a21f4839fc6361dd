/*
 * Fills a word-processor template from a pedigree tree, working only through MergeCommands.
 * mergePedigree has the template chosen and either goes on at once or hands the layer a callback
 * that holds copies of the tree and input. mergeOpened probes which of the field names the
 * template uses, puts in the header and footer, and fills each used field for generations 0 to 5
 * through mergeGenerationField. Every ending after a template is chosen goes through endSession.
 */
#include "PedigreeMerge.h"

#include "platform/os/Folders.h"

#include <QDir>

namespace vantor::pedigree {

// Order matters: mergeFieldValue indexes its pointer table by a name's position here.
const QStringList& mergeFieldNames()
{
    static const QStringList names = {
        QStringLiteral("Name"),    QStringLiteral("Id"),     QStringLiteral("Sex"),       QStringLiteral("Colour"),
        QStringLiteral("Breeder"), QStringLiteral("Points"), QStringLiteral("BestAward"), QStringLiteral("DOB"),
        QStringLiteral("DOD"),     QStringLiteral("GenoType"), QStringLiteral("Breed"),   QStringLiteral("Weight"),
        QStringLiteral("Id2"),     QStringLiteral("Id3"),    QStringLiteral("Image")};
    return names;
}

QString mergeFieldValue(const PedigreeEntry& e, const QString& field)
{
    // Parallel to mergeFieldNames: "Id" reads RingNo and "Image" reads ImagePath; both lists must
    // keep the same length and order.
    const QString* fields[] = {&e.Name,   &e.RingNo,  &e.Sex,      &e.Colour, &e.Breeder,
                               &e.Points, &e.BestAward, &e.DOB,    &e.DOD,    &e.GenoType,
                               &e.Breed,  &e.Weight,  &e.Id2,      &e.Id3,    &e.ImagePath};
    const int i = mergeFieldNames().indexOf(field);
    // An unknown name gives -1, so an empty value rather than an out-of-range read.
    return i >= 0 ? *fields[i] : QString();
}

namespace {

bool command(MergeCommands& word, const QString& name, const QString& header, const QString& value, bool& found)
{
    // run takes non-const references, so the arguments are copied; whatever the layer writes back
    // is dropped, except found.
    QString c = name, h = header, v = value;
    return word.run(c, h, v, found);
}

bool command(MergeCommands& word, const QString& name, const QString& header = {}, const QString& value = {})
{
    bool found = false;
    return command(word, name, header, value, found);
}

void step(MergeProgress* progress)
{
    if (progress)
        progress->step();
}

// The document is dropped without saving and the session ended, also when
// the document is already gone.
void endSession(MergeCommands& word)
{
    command(word, QStringLiteral("Quit"));
    command(word, QStringLiteral("Unset"));
}

}  // namespace

void mergeGenerationField(MergeCommands& word, const PedigreeTree& ped, int generation, const QString& field,
                          MergeProgress* progress)
{
    // Generation g has 2^g positions: 1 for the subject (g 0), 32 for generation 5.
    const int positions = 1 << generation;
    const QString placeholder = QStringLiteral("Gen%1.%2").arg(generation).arg(field);
    const QString cmd = field == QLatin1String("Image") ? QStringLiteral("Image") : QStringLiteral("Replace");
    bool more = true;
    bool found = false;
    for (int k = 1; k <= positions; ++k) {
        // Progress advances for every position, even after filling stops, so each call adds
        // exactly 2^g steps.
        step(progress);
        if (!more)
            continue;
        command(word, cmd, placeholder, mergeFieldValue(ped.at(generation, k), field), found);
        // Once a placeholder is missing, the remaining positions send no command.
        if (!found)
            more = false;
    }
}

MergeOutcome mergePedigree(MergeCommands& word, const PedigreeTree& ped, const MergeInput& input,
                           MergeProgress* progress)
{
    // ped and input are captured by value, so they outlive this call when it returns Opening; word
    // and progress are not copied and must last until the callback runs or is dropped.
    const auto openedLater = [&word, ped, input, progress](bool opened) {
        if (opened)
            mergeOpened(word, ped, input, progress);
        else  // the layer has said why, or the user stopped it
            endSession(word);
    };
    switch (word.chooseTemplate(openedLater)) {
    case MergeCommands::Template::Cancelled:
        return MergeOutcome::Cancelled;
    case MergeCommands::Template::NotOpened:  // the layer has said why
        endSession(word);
        return MergeOutcome::Failed;
    case MergeCommands::Template::Later:
        return MergeOutcome::Opening;
    case MergeCommands::Template::Opened:
        break;
    }
    return mergeOpened(word, ped, input, progress);
}

MergeOutcome mergeOpened(MergeCommands& word, const PedigreeTree& ped, const MergeInput& input,
                         MergeProgress* progress)
{
    // Which fields the template uses.
    if (progress)
        progress->start(QStringLiteral("Examining Template"), 21);
    // A local copy: probing clears the names the template lacks without touching the shared list.
    QStringList fields = mergeFieldNames();
    int fieldsFound = 0;
    for (QString& field : fields) {
        step(progress);
        bool found = false;
        // A field reported as not found is emptied, so no "Gen<g>.<field>" replacement is sent for
        // it.
        if (!command(word, QStringLiteral("Find"), QLatin1Char('.') + field, {}, found))
            continue;  // a failing probe keeps the field, uncounted
        if (found)
            ++fieldsFound;
        else
            field.clear();
    }
    for (int g = 5; g >= 1; --g) {
        step(progress);
        command(word, QStringLiteral("Find"), QStringLiteral("Gen%1.").arg(g));
    }

    if (progress)
        progress->start(QStringLiteral("Merging Document"), 64 * fieldsFound);
    bool ok = command(word, QStringLiteral("Replace"), QStringLiteral("Header.StudName"), input.studName);
    if (ok)
        step(progress);
    // Stops at the first line the layer fails to replace; headerLines[0] goes to Header.Line1.
    for (int n = 1; ok && n <= 4; ++n)
        ok = command(word, QStringLiteral("Replace"), QStringLiteral("Header.Line%1").arg(n),
                     input.headerLines[n - 1]);
    if (ok)
        ok = command(word, QStringLiteral("Replace"), QStringLiteral("Footer.Line"), input.footerLine);
    if (!ok) {
        endSession(word);
        return MergeOutcome::Failed;
    }

    // Fields whose probe failed were left non-empty, so they are filled too.
    for (int g = 0; g <= 5; ++g)
        for (const QString& field : fields)
            if (!field.isEmpty())
                mergeGenerationField(word, ped, g, field, progress);

    word.offer();
    endSession(word);
    return MergeOutcome::Offered;
}

QString defaultPedigreeTemplate()
{
    return QDir(os::resourceFolder()).filePath(QStringLiteral("Pedigree.docx"));
}

}  // namespace vantor::pedigree
