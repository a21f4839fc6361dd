/*
 * Drives cCommonDialog through scripted dialog and help services, so each Show call records the
 * request it would make and takes a prepared answer instead of opening a window. The tests cover
 * how bar-separated filters become Qt name filters and NUL-joined filter items, how titles,
 * folders, flags and colours travel into the request, and what comes back into the dialog's fields
 * after a choice or a cancel. They also check how multiple selections are packed and split, and
 * which error numbers ShowHelp, ShowPrinter and a cancel raise.
 */
#include "foundation/cCommonDialog.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedServices.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vantor;
using vantor::test::ScriptedDialogService;
using vantor::test::ScriptedHelpService;

namespace {
// Description and pattern pairs separated by bars, with a trailing bar; entry 1 is the Word pair
// and entry 2 is All Files.
const QString WordFilter = "Word Documents (*.doc)|*.doc|All Files (*.*)|*.*|";
const QChar Nul(0);

// The caller's usual set-up of the Word template dialog.
void wordTemplateDialog(cCommonDialog& dlg, QWidget* owner)
{
    dlg.DialogTitle = "Open Word Template";
    dlg.CancelError = true;
    dlg.hwnd = owner;
    // 6156 is 0x180C; after ShowOpen only its 0x1000 and 0x4 bits remain, as the open test checks.
    dlg.flags = 6156;
    dlg.Filter = WordFilter;
    dlg.FilterIndex = 1;
}
}  // namespace

TEST(CommonDialogFilter, BecomesQtNameFilters)
{
    struct Case {
        QString filter;
        QStringList qt;
    } cases[] = {
        {WordFilter, {"Word Documents (*.doc *.DOC)", "All Files (*)"}},
        {"Images (*.jpg;*.gif;*.bmp;*.wmf)|*.jpg;*.gif;*.bmp;*.wmf",
         {"Images (*.jpg *.JPG *.gif *.GIF *.bmp *.BMP *.wmf *.WMF)"}},
        {"Pictures (*.BMP; *.JPG)|*.BMP;*.JPG", {"Pictures (*.BMP *.bmp *.JPG *.jpg)"}},
        // A colon ends a part just as a bar does, so the entries shift.
        {"Word: documents|*.doc|", {"Word (documents DOCUMENTS)", "*.doc (*)"}},
        {"Notes (for breeders)|*.txt", {"Notes (for breeders) (*.txt *.TXT)"}},
        {"", {}},
    };
    // Each pattern gains its other-case form after it, *.* becomes *, and a bracketed pattern list
    // in the description is replaced while other bracketed text such as (for breeders) stays.
    // Colon case traced: "Word: documents|*.doc|" splits into Word, documents and *.doc, so
    // documents becomes the pattern of Word, and *.doc, left with no pattern, gets "*".
    for (const Case& c : cases)
        EXPECT_EQ(cCommonDialog::toQtFilters(c.filter).join(" | ").toStdString(), c.qt.join(" | ").toStdString())
            << c.filter.toStdString();
}

TEST(CommonDialogFilter, ItemIsDescriptionNulPattern)
{
    // Entries count from 1; index 0, an index past the last pair, or an empty filter give an empty
    // string.
    EXPECT_EQ(cCommonDialog::filterItem(WordFilter, 2), QString("All Files (*.*)") + Nul + "*.*");
    EXPECT_EQ(cCommonDialog::filterItem(WordFilter, 1), QString("Word Documents (*.doc)") + Nul + "*.doc");
    EXPECT_EQ(cCommonDialog::filterItem(WordFilter, 3), "");
    EXPECT_EQ(cCommonDialog::filterItem(WordFilter, 0), "");
    EXPECT_EQ(cCommonDialog::filterItem("", 1), "");
}

TEST(CommonDialogOpen, ChosenFileAndFilterComeBack)
{
    QWidget owner;
    ScriptedDialogService dialogs;
    // The scripted answer picks the path and the zero-based filter 1, which the dialog reports
    // back as the one-based FilterIndex 2 with Filter narrowed to that single item.
    dialogs.chooseFile("/home/breeder/Templates/Pedigree.doc", 1);
    cCommonDialog dlg;
    wordTemplateDialog(dlg, &owner);
    dlg.InitDir = "/home/breeder/Templates";
    dlg.ShowOpen();

    EXPECT_EQ(dlg.Filename, "/home/breeder/Templates/Pedigree.doc");
    EXPECT_EQ(dlg.FileTitle, "Pedigree.doc");
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_EQ(dlg.Filter, QString("All Files (*.*)") + Nul + "*.*");
    EXPECT_EQ(dlg.flags, 0x1000 | 0x4);  // only must-exist and hide-read-only of 6156

    ASSERT_EQ(dialogs.requests().size(), 1u);
    const ui::FileDialogRequest& r = dialogs.requests()[0].file;
    EXPECT_EQ(dialogs.requests()[0].kind, ScriptedDialogService::Kind::Open);
    EXPECT_EQ(r.title, "Open Word Template");
    EXPECT_EQ(r.initialDir, "/home/breeder/Templates");
    EXPECT_EQ(r.filters, QStringList({"Word Documents (*.doc *.DOC)", "All Files (*)"}));
    // The caller's FilterIndex 1 reaches the request as the zero-based 0.
    EXPECT_EQ(r.filterIndex, 0);
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_TRUE(r.hideReadOnly);
    EXPECT_FALSE(r.multiSelect);
    EXPECT_FALSE(r.readOnlyChecked);
    EXPECT_EQ(r.parent, &owner);
}

TEST(CommonDialogOpen, FlagsWithoutHideReadOnlyOnlyRequireTheFile)
{
    ScriptedDialogService dialogs;
    dialogs.chooseFile("/pics/logo.bmp");
    cCommonDialog dlg;
    // 6152 is 0x1808: it has the 0x1000 bit but not 0x4, so the file must exist while read-only
    // files stay visible; the old Filename seeds the request.
    dlg.flags = 6152;
    dlg.Filename = "/pics/old.bmp";
    dlg.ShowOpen();
    const ui::FileDialogRequest& r = dialogs.requests()[0].file;
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_FALSE(r.hideReadOnly);
    EXPECT_EQ(r.fileName, "/pics/old.bmp");
    EXPECT_EQ(dlg.Filename, "/pics/logo.bmp");
}

TEST(CommonDialogCancel, RaisesUserSelectedCancelWhenCancelErrorIsSet)
{
    ScriptedDialogService dialogs;
    // One scripted cancel for each Show call below, used in order by open, save, colour and
    // printer.
    dialogs.cancel().cancel().cancel().cancel();
    auto expectCancel = [](auto show) {
        try {
            show();
            ADD_FAILURE() << "no error raised";
        } catch (const VbError& e) {
            EXPECT_EQ(e.number, 20001);
            EXPECT_EQ(e.description, "User selected cancel.");
            EXPECT_TRUE(e.source.endsWith(".cCommonDialog")) << e.source.toStdString();
        }
    };
    cCommonDialog open;
    wordTemplateDialog(open, nullptr);
    open.Filename = "/old/name.doc";
    expectCancel([&] { open.ShowOpen(); });
    // A cancelled open clears Filename, while a cancelled colour or printer dialog leaves Color,
    // Copies and the printer object as they were.
    EXPECT_EQ(open.Filename, "");

    cCommonDialog save;
    save.CancelError = true;
    expectCancel([&] { save.ShowSave(); });

    cCommonDialog colour;
    colour.CancelError = true;
    colour.Color = 0x00FF00;
    expectCancel([&] { colour.ShowColor(); });
    EXPECT_EQ(colour.Color, 0x00FF00);

    ui::PrinterChoice printer;
    printer.copies = 2;
    cCommonDialog print;
    print.CancelError = true;
    print.Object = &printer;
    print.Copies = 2;
    print.flags = 0x4000E;
    expectCancel([&] { print.ShowPrinter(); });
    EXPECT_EQ(print.Copies, 2);
    EXPECT_EQ(printer.copies, 2);
}

TEST(CommonDialogCancel, ReturnsQuietlyWithEmptyResultsWithoutCancelError)
{
    ScriptedDialogService dialogs;
    dialogs.cancel();
    cCommonDialog dlg;
    dlg.Filename = "/old/name.doc";
    dlg.Filter = WordFilter;
    dlg.flags = 6152;
    // Without CancelError a cancel returns normally but still empties the file results and zeroes
    // flags; FilterIndex is left at a value that names no filter entry.
    EXPECT_NO_THROW(dlg.ShowOpen());
    EXPECT_EQ(dlg.Filename, "");
    EXPECT_EQ(dlg.FileTitle, "");
    EXPECT_EQ(dlg.Filter, "");
    EXPECT_EQ(dlg.flags, 0);
    EXPECT_EQ(cCommonDialog::filterItem(WordFilter, dlg.FilterIndex), "");  // names no entry
}

TEST(CommonDialogSave, DefaultExtensionOverwritePromptAndChosenFilter)
{
    ScriptedDialogService dialogs;
    dialogs.chooseFile("/home/breeder/Merged.odt", 1);
    cCommonDialog dlg;
    dlg.DialogTitle = "Save Merged Template";
    dlg.Filter = "Word 97 (*.doc)|*.doc|OpenDocument (*.odt)|*.odt|";
    // The leading dot is dropped, so the request's default suffix is "Doc".
    dlg.DefaultExt = ".Doc";
    dlg.flags = -32754;
    dlg.CancelError = true;
    dlg.ShowSave();
    const ui::FileDialogRequest& r = dialogs.requests()[0].file;
    EXPECT_EQ(dialogs.requests()[0].kind, ScriptedDialogService::Kind::Save);
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_EQ(r.defaultSuffix, "Doc");
    EXPECT_EQ(dlg.Filename, "/home/breeder/Merged.odt");
    EXPECT_EQ(dlg.FileTitle, "Merged.odt");
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_EQ(dlg.Filter, QString("OpenDocument (*.odt)") + Nul + "*.odt");
}

TEST(CommonDialogOpen, MultipleSelectionGivesFolderAndNames)
{
    ScriptedDialogService dialogs;
    dialogs.chooseFiles({"/pics/a.jpg", "/pics/b.jpg"});
    cCommonDialog dlg;
    // With 0x200 set the chosen files come back packed as folder, NUL, each name followed by NUL,
    // then one more NUL; ParseMultiFileName splits that back into folder, names and count.
    dlg.flags = 0x200;
    dlg.ShowOpen();
    EXPECT_EQ(dlg.Filename, QString("/pics") + Nul + "a.jpg" + Nul + "b.jpg" + Nul + Nul);
    QString dir;
    QStringList files;
    int count = 0;
    dlg.ParseMultiFileName(dir, files, count);
    EXPECT_EQ(dir, "/pics");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(files, QStringList({"a.jpg", "b.jpg"}));
}

TEST(CommonDialogParse, PlainPathsAndSingleSelections)
{
    struct Case {
        QString filename;
        QString dir;
        QStringList files;
        int count;
    } cases[] = {
        {"/pics/a.jpg", "/pics", {"a.jpg"}, 1},
        {"/a.jpg", "", {"/a.jpg"}, 1},
        {"a.jpg", "", {"a.jpg"}, 1},
        {QString("/pics/a.jpg") + Nul + Nul, "", {"/pics/a.jpg"}, 1},  // one file of a multiple selection
    };
    // A plain path splits at its last slash, except at the root, where "/a.jpg" stays whole with
    // an empty folder; a single NUL-ended entry is taken whole as one file with no folder.
    for (const Case& c : cases) {
        cCommonDialog dlg;
        dlg.Filename = c.filename;
        QString dir;
        QStringList files;
        int count = 0;
        dlg.ParseMultiFileName(dir, files, count);
        EXPECT_EQ(dir, c.dir) << c.filename.toStdString();
        EXPECT_EQ(files, c.files) << c.filename.toStdString();
        EXPECT_EQ(count, c.count) << c.filename.toStdString();
    }
}

TEST(CommonDialogColour, StartsFromTheStoredColourAndReturnsTheChosenOne)
{
    ScriptedDialogService dialogs;
    dialogs.chooseColor(QColor(0x12, 0x34, 0x56)).chooseColor(Qt::red);
    cCommonDialog dlg;
    // Colours are held as 0xBBGGRR, so 0x00C08040 reaches the request as red 0x40, green 0x80,
    // blue 0xC0, and the chosen QColor(0x12, 0x34, 0x56) returns as 0x563412.
    dlg.Color = 0x00C08040;  // stored as blue-green-red
    dlg.flags = 5;
    dlg.ShowColor();
    const ui::ColorDialogRequest& r = dialogs.requests()[0].color;
    EXPECT_EQ(r.initial, QColor(0x40, 0x80, 0xC0));
    EXPECT_TRUE(r.preventCustom);
    EXPECT_FALSE(r.anyColor);
    EXPECT_EQ(dlg.Color, 0x563412);

    cCommonDialog face;
    // The request starts from the application palette's button colour; the second scripted answer,
    // pure red, comes back as 0x0000FF.
    face.Color = std::int32_t(0x8000000F);  // the button face of the desktop
    face.ShowColor();
    EXPECT_EQ(dialogs.requests()[1].color.initial, QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(face.Color, 0x0000FF);
}

TEST(CommonDialogColour, CustomColoursOutsideTheTableReadMinusOne)
{
    cCommonDialog dlg;
    // The custom table holds indexes 0 to 15: reads outside it give -1 and writes outside it are
    // dropped.
    EXPECT_EQ(dlg.CustomColor(16), -1);
    EXPECT_EQ(dlg.CustomColor(-1), -1);
    dlg.setCustomColor(16, 0x123456);
    EXPECT_EQ(dlg.CustomColor(16), -1);
    dlg.setCustomColor(3, 0x123456);
    EXPECT_EQ(dlg.CustomColor(3), 0x123456);
    EXPECT_NE(dlg.CustomColor(0), -1);  // desktop colours before first use
}

TEST(CommonDialogPrinter, ChoicesReachThePrinterObjectButNotItsPrinter)
{
    ScriptedDialogService dialogs;
    ui::PrinterChoice chosen;
    chosen.printerName = "Office";
    chosen.driverName = "Laser 2000";
    chosen.copies = 3;
    chosen.orientation = QPageLayout::Landscape;
    chosen.paperSize = QPageSize::Letter;
    chosen.printQuality = 600;
    dialogs.choosePrinter(chosen);

    ui::PrinterChoice printer;
    printer.printerName = "Home";
    cCommonDialog dlg;
    dlg.DialogTitle = "Printer Setup";
    dlg.flags = 0x4000E;
    dlg.Object = &printer;
    dlg.CancelError = true;
    dlg.ShowPrinter();

    const ui::PrinterDialogRequest& r = dialogs.requests()[0].printer;
    EXPECT_TRUE(r.pageNumbersEnabled);
    EXPECT_FALSE(r.selectionEnabled);
    EXPECT_TRUE(r.printToFileShown);
    EXPECT_EQ(r.initial.printerName, "Home");
    // Copies, orientation, paper size and quality are copied onto the Object, but its printerName
    // stays "Home"; the chosen printer and driver names are read from the dialog itself.
    EXPECT_EQ(dlg.Copies, 3);
    EXPECT_EQ(dlg.PrinterName(), "Office");
    EXPECT_EQ(dlg.PrinterDriver(), "Laser 2000");
    EXPECT_EQ(printer.copies, 3);
    EXPECT_EQ(printer.orientation, QPageLayout::Landscape);
    EXPECT_EQ(printer.paperSize, QPageSize::Letter);
    EXPECT_EQ(printer.printQuality, 600);
    EXPECT_EQ(printer.printerName, "Home");
}

TEST(CommonDialogPrinter, PageOutsideSixteenBitsIsAnOverflowBeforeAnyDialog)
{
    ScriptedDialogService dialogs;
    cCommonDialog dlg;
    // 40000 is above 32767, the largest signed 16-bit value, so ShowPrinter raises error 6 before
    // making any request.
    dlg.ToPage = 40000;
    try {
        dlg.ShowPrinter();
        ADD_FAILURE() << "no error raised";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number, 6);
    }
    EXPECT_TRUE(dialogs.requests().empty());
}

TEST(CommonDialogHelp, CommandsChooseTheContext)
{
    ScriptedHelpService help;
    cCommonDialog contents;
    contents.HelpFile = "Helpfile.hlp";
    contents.HelpCommand = cCommonDialog::cdlHelpFinder;
    // The finder command opens the page at context 0 whatever HelpContext holds; the context
    // command parses "10" into 10.
    contents.HelpContext = "99";  // not used by this command
    contents.ShowHelp();

    cCommonDialog context;
    context.HelpFile = "Helpfile.hlp";
    context.HelpCommand = cCommonDialog::cdlHelpContext;
    context.HelpContext = "10";
    context.ShowHelp();

    ASSERT_EQ(help.shown().size(), 2u);
    EXPECT_EQ(help.shown()[0].page, "Helpfile.hlp");
    EXPECT_EQ(help.shown()[0].context, 0);
    EXPECT_EQ(help.shown()[1].context, 10);
}

TEST(CommonDialogHelp, ErrorsCarryNumberTextAndSource)
{
    ScriptedHelpService help;
    struct Case {
        std::int32_t command;
        const char* context;
        bool pageOpens;
        int number;
        const char* description;
    } cases[] = {
        {cCommonDialog::cdlHelpContext, "ten", true, 13, "Type mismatch"},
        {cCommonDialog::cdlHelpMultiKey, "", true, 13705, "Invalid WinHelp Command Passed to ShowHelp function."},
        {cCommonDialog::cdlHelpSetWinPos, "", true, 13705, "Invalid WinHelp Command Passed to ShowHelp function."},
        {cCommonDialog::cdlHelpFinder, "", false, 53, "File not found"},
    };
    for (const Case& c : cases) {
        // help.result decides whether the help page opens, and false makes the finder case fail
        // with 53; a context that is not a number raises 13, and the multi-key and window-position
        // commands are refused with 13705.
        help.result = c.pageOpens;
        cCommonDialog dlg;
        dlg.HelpFile = "Helpfile.hlp";
        dlg.HelpCommand = c.command;
        dlg.HelpContext = c.context;
        try {
            dlg.ShowHelp();
            ADD_FAILURE() << "no error for command " << c.command;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number, c.number);
            EXPECT_EQ(e.description.toStdString(), c.description);
            EXPECT_TRUE(e.source.endsWith(".cCommonDialog"));
        }
    }
}

TEST(CommonDialogFont, FontAttributesAndResult)
{
    ScriptedDialogService dialogs;
    QFont chosen("Liberation Serif", 14);
    // Font colours travel in 0xBBGGRR form too: FontColor 0x0000FF is offered as red, and the
    // chosen blue comes back as 0xFF0000.
    dialogs.chooseFont(chosen, QColor(0, 0, 255));
    cCommonDialog dlg;
    dlg.setFontName("Liberation Sans");
    dlg.setFontSize(10);
    dlg.setFontBold(true);
    dlg.FontColor = 0x0000FF;
    dlg.ShowFont();
    const ui::FontDialogRequest& r = dialogs.requests()[0].font;
    EXPECT_EQ(r.initial.family(), "Liberation Sans");
    EXPECT_TRUE(r.initial.bold());
    EXPECT_EQ(r.color, QColor(255, 0, 0));
    EXPECT_EQ(dlg.FontName(), "Liberation Serif");
    EXPECT_EQ(dlg.FontSize(), 14);
    EXPECT_EQ(dlg.FontColor, 0xFF0000);
    EXPECT_EQ(dlg.flags, 0x1 | 0x100 | 0x40);
}
