// The printed page model on the recording surface. Its device is 200 x 280
// mm, so a page unit is a millimetre; a line of text is 0.4 units per point
// (12 pt: 4.8, 14 pt: 5.6) and a character 0.2 units per point (10 pt: 2).

#include "foundation/AppState.h"
#include "foundation/MStockPrint.h"
#include "foundation/cCommonDialog.h"
#include "platform/print/RecordingSurface.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using print::RecordingSurface;
using Kind = RecordingSurface::Kind;

namespace {

// Tolerance for positions built from steps such as 4.8 and 5.6, which do not add up exactly in
// doubles.
constexpr double eps = 1e-6;

class PageModel : public ::testing::Test {
protected:
    // Each test starts from reset state on a surface in 200 by 280 user units with the reset font.
    // The heading names the animal "Bramble" through the source set here.
    void SetUp() override
    {
        resetAppState();
        app().StudName = "Hilltop Stud";
        MStock::Set_Heading_Name_Source([] { return QStringLiteral("Bramble"); });
        MStock::Reset_Printer_Font(s);
        MStock::Set_Printer_Scale(s);
    }
    void TearDown() override
    {
        // Clears the source so a later test that installs none falls back to the shared state.
        MStock::Set_Heading_Name_Source({});
        resetAppState();
    }

    // Texts as (text, page, x, y).
    struct Placed { QString text; int page; double x, y; };
    // Every text drawn, in drawing order, with the page it went on.
    std::vector<Placed> placed() const
    {
        std::vector<Placed> r;
        for (const auto& op : s.ops(Kind::Text)) r.push_back({op.text, op.page, op.x, op.y});
        return r;
    }
    // Every drawing of exactly this text; its size counts how often the text was printed.
    std::vector<RecordingSurface::Op> textsNamed(const QString& t) const
    {
        std::vector<RecordingSurface::Op> r;
        for (const auto& op : s.ops(Kind::Text))
            if (op.text == t) r.push_back(op);
        return r;
    }
    // Lines printed in the text column (x 21), in order, without the
    // animal's name of a page heading.
    QStringList columnLines() const
    {
        QStringList r;
        for (const auto& op : s.ops(Kind::Text))
            if (std::abs(op.x - 21) < eps && op.text != "Bramble") r << op.text;
        return r;
    }
    static QString numberedLines(int n)
    {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QStringLiteral("line %1").arg(i);
        return l.join("\r\n");
    }

    // One recording surface per test, read back through ops().
    RecordingSurface s;
};

}  // namespace

TEST_F(PageModel, ScaleAndFontReset)
{
    // A different scale mode set first shows that Set_Printer_Scale always puts back user units of
    // 0, 0, 200, 280.
    s.setScaleMode(print::ScaleMode::Centimeters);
    MStock::Set_Printer_Scale(s);
    EXPECT_EQ(s.scaleMode(), print::ScaleMode::User);
    EXPECT_DOUBLE_EQ(s.scaleLeft(), 0);
    EXPECT_DOUBLE_EQ(s.scaleTop(), 0);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 200);
    EXPECT_DOUBLE_EQ(s.scaleHeight(), 280);

    // Every font and style setting is moved away from what the reset gives, so each one is shown
    // to be reset.
    s.setFontName("Courier");
    s.setFontSize(17);
    s.setFontBold(true);
    s.setFontItalic(true);
    s.setFontUnderline(true);
    s.setFontStrikethru(true);
    s.setFontTransparent(false);
    s.setForeColor(Qt::red);
    s.setFillStyle(print::FillStyle::Solid);
    s.setDrawStyle(print::DrawStyle::Dot);
    MStock::Reset_Printer_Font(s);
    EXPECT_EQ(s.fontName(), "Arial");
    EXPECT_DOUBLE_EQ(s.fontSize(), 17);  // the size is kept
    EXPECT_FALSE(s.fontBold() || s.fontItalic() || s.fontUnderline() || s.fontStrikethru());
    EXPECT_TRUE(s.fontTransparent());
    EXPECT_EQ(s.foreColor(), QColor(Qt::black));
    EXPECT_EQ(s.fillStyle(), print::FillStyle::Transparent);
    EXPECT_EQ(s.drawStyle(), print::DrawStyle::Solid);
    s.line(0, 0, 10, 0, QColor(Qt::blue));
    EXPECT_EQ(s.ops(Kind::Line).at(0).color, QColor(Qt::black));  // every line drawn black
}

TEST_F(PageModel, FirstPageHeadingLayout)
{
    // false: the first page, so no new sheet is started and no "Continued" is printed.
    MStock::Print_Page_Heading(s, false);

    const auto stud = textsNamed("Hilltop Stud");
    ASSERT_EQ(stud.size(), 1u);
    EXPECT_NEAR(stud[0].x, 0, eps);
    EXPECT_NEAR(stud[0].y, 2, eps);
    EXPECT_DOUBLE_EQ(stud[0].fontSize, 30);
    EXPECT_TRUE(stud[0].bold && stud[0].italic);

    const auto frame = s.ops(Kind::Box);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_NEAR(frame[0].x, 0, eps);
    EXPECT_NEAR(frame[0].y, 16, eps);
    // The frame ends at 199 by 279, one unit inside the 200 by 280 device.
    EXPECT_NEAR(frame[0].x2, 199, eps);
    EXPECT_NEAR(frame[0].y2, 279, eps);
    EXPECT_EQ(frame[0].drawWidth, 3);
    EXPECT_FALSE(frame[0].filled);
    EXPECT_EQ(frame[0].color, QColor(Qt::black));

    const auto name = textsNamed("Name");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_NEAR(name[0].x, 2, eps);
    EXPECT_NEAR(name[0].y, 18, eps);
    EXPECT_DOUBLE_EQ(name[0].fontSize, 14);
    EXPECT_TRUE(name[0].italic);
    EXPECT_FALSE(name[0].bold);

    const auto animal = textsNamed("Bramble");
    ASSERT_EQ(animal.size(), 1u);
    EXPECT_NEAR(animal[0].x, 21, eps);
    EXPECT_NEAR(animal[0].y, 18, eps);
    EXPECT_TRUE(animal[0].bold && animal[0].italic);
    EXPECT_TRUE(textsNamed("Continued").empty());

    // The rule: 2 units below the name row's line end (18 + 5.6).
    const auto rule = s.ops(Kind::Line);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_NEAR(rule[0].x, 0, eps);
    EXPECT_NEAR(rule[0].y, 25.6, eps);
    EXPECT_NEAR(rule[0].x2, 199, eps);
    EXPECT_NEAR(rule[0].y2, 25.6, eps);
    EXPECT_EQ(rule[0].drawWidth, 2);
    EXPECT_TRUE(s.ops(Kind::NewPage).empty());

    // After the heading, the print position sits at the left edge on the rule. The font is left at
    // 14 points, bold and italic, for the caller to change.
    EXPECT_NEAR(s.currentX(), 0, eps);
    EXPECT_NEAR(s.currentY(), 25.6, eps);
    EXPECT_DOUBLE_EQ(s.fontSize(), 14);
    EXPECT_TRUE(s.fontItalic() && s.fontBold());
}

TEST_F(PageModel, FollowOnHeadingStartsASheetAndSaysContinued)
{
    // A line on the first page first, so the heading's new sheet starts page 2.
    s.printLine("first page");
    MStock::Print_Page_Heading(s, true);
    EXPECT_EQ(s.ops(Kind::NewPage).size(), 1u);
    const auto cont = textsNamed("Continued");
    ASSERT_EQ(cont.size(), 1u);
    EXPECT_EQ(cont[0].page, 2);
    EXPECT_NEAR(cont[0].x, 145, eps);
    EXPECT_NEAR(cont[0].y, 18, eps);
    EXPECT_FALSE(cont[0].bold);
    EXPECT_TRUE(cont[0].italic);
    // 25.6 for the rule plus 1 gives 26.6. Unlike the first-page heading, bold is switched off
    // before returning.
    EXPECT_NEAR(s.currentY(), 26.6, eps);  // one unit below the rule
    EXPECT_NEAR(s.currentX(), 0, eps);
    EXPECT_FALSE(s.fontBold());
}

TEST_F(PageModel, HeadingNameComesFromTheSharedStateWithoutASource)
{
    // With no source installed, the heading takes the name from app().CurrentStockName.
    MStock::Set_Heading_Name_Source({});
    app().CurrentStockName = "Thistle";
    MStock::Print_Page_Heading(s, false);
    EXPECT_EQ(textsNamed("Thistle").size(), 1u);
}

TEST_F(PageModel, WrappedFieldThatFitsPrintsNoHeading)
{
    // At 12 points a line is 4.8 units. From 30, the two lines sit at 30 and 34.8 and leave the
    // position at 39.6.
    s.setFontSize(12);
    s.setCurrentY(30);
    // A lone LF separates the lines here.
    MStock::Print_Wrapped_Field(s, "Health", "Vaccinated\nWormed");
    const auto p = placed();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].text, "Health");
    EXPECT_NEAR(p[0].x, 2, eps);
    EXPECT_NEAR(p[0].y, 30, eps);
    EXPECT_EQ(p[1].text, "Vaccinated");
    EXPECT_NEAR(p[1].x, 21, eps);
    EXPECT_NEAR(p[1].y, 30, eps);
    EXPECT_EQ(p[2].text, "Wormed");
    EXPECT_NEAR(p[2].y, 34.8, eps);
    EXPECT_TRUE(s.ops(Kind::NewPage).empty());
    EXPECT_NEAR(s.currentY(), 39.6, eps);
    // The caption and lines are drawn in other styles, but the caller's 12-point size is left in
    // place.
    EXPECT_DOUBLE_EQ(s.fontSize(), 12);

    const auto caption = textsNamed("Health");
    EXPECT_FALSE(caption[0].bold);
    EXPECT_TRUE(caption[0].italic);
    const auto line = textsNamed("Vaccinated");
    EXPECT_TRUE(line[0].bold && line[0].italic);
}

TEST_F(PageModel, WrappedBlockStartingLowMovesWholeToAFollowOnPage)
{
    s.setFontSize(12);
    s.setCurrentY(250);
    // Ten lines take 48 units from 250. The caption and all ten lines go onto page 2, none left on
    // page 1.
    MStock::Print_Wrapped_Field(s, "Notes", numberedLines(10));  // 48 units tall
    ASSERT_EQ(s.ops(Kind::NewPage).size(), 1u);
    EXPECT_EQ(textsNamed("Continued").size(), 1u);
    const auto caption = textsNamed("Notes");
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].page, 2);
    EXPECT_NEAR(caption[0].y, 27.6, eps);  // heading 26.6, and one more unit
    const auto first = textsNamed("line 1");
    EXPECT_EQ(first[0].page, 2);
    EXPECT_NEAR(first[0].y, 27.6, eps);
    EXPECT_DOUBLE_EQ(first[0].fontSize, 12);  // the caller's size, not the heading's
    // All ten lines printed once, with none lost or repeated across the sheet change.
    EXPECT_EQ(columnLines().size(), 10);
}

TEST_F(PageModel, WrappedBlockStartingHigherBreaksAtTheLineThatWouldPassTheBottom)
{
    s.setFontSize(12);
    s.setCurrentY(200);
    // Twenty lines take 96 units, which does not fit from 200. Here the block is split instead of
    // moved whole.
    MStock::Print_Wrapped_Field(s, "Notes", numberedLines(20));
    ASSERT_EQ(s.ops(Kind::NewPage).size(), 1u);
    // 200 + 16 lines of 4.8 = 276.8: line 17 would pass 278.
    const auto l16 = textsNamed("line 16");
    EXPECT_EQ(l16[0].page, 1);
    // 200 + 15 × 4.8 = 272 for the sixteenth line.
    EXPECT_NEAR(l16[0].y, 272, eps);
    const auto l17 = textsNamed("line 17");
    EXPECT_EQ(l17[0].page, 2);
    EXPECT_NEAR(l17[0].y, 26.6, eps);  // one unit higher than a page begun before the block
    EXPECT_DOUBLE_EQ(l17[0].fontSize, 12);
    // The caption again beside the first line of the new page.
    const auto caption = textsNamed("Notes");
    ASSERT_EQ(caption.size(), 2u);
    EXPECT_NEAR(caption[0].y, 200, eps);
    EXPECT_EQ(caption[1].page, 2);
    EXPECT_NEAR(caption[1].y, 26.6, eps);
    // All twenty lines appear exactly once across the two pages.
    EXPECT_EQ(columnLines().size(), 20);
}

TEST_F(PageModel, WrappedFieldLineBreaks)
{
    // At 10 points a line is 4 units, so each printed line must sit 4 below the one before.
    s.setFontSize(10);
    struct Case { QString text; QStringList lines; } cases[] = {
        {"alpha\r\n\r\nbeta", {"alpha", "beta"}},  // no blank line between them
        {"alpha\n\nbeta\n", {"alpha", "beta"}},
        {"alpha\rbeta\rgamma", {"alpha", "beta", "gamma"}},  // a lone CR drops no character
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\r\n\n", {}},
    };
    for (const auto& c : cases) {
        s.clear();
        s.setCurrentY(30);
        // With an empty caption, the empty text op drawn for it is skipped in the position check.
        MStock::Print_Wrapped_Field(s, "", c.text);
        EXPECT_EQ(columnLines(), c.lines) << c.text.toStdString();
        // Dropped empty lines take no height: y only grows for lines that are printed.
        double y = 30;
        for (const auto& op : s.ops(Kind::Text)) {
            if (op.text.isEmpty()) continue;
            EXPECT_NEAR(op.y, y, eps) << op.text.toStdString();
            y += 4;
        }
    }
}

TEST_F(PageModel, WrappedFieldBreaksWordsAndBlanks)
{
    // 176 / 2 = 88 characters fit on a line.
    s.setFontSize(10);  // 2 units a character: 88 fit in the wrap width of 176
    const QString a88(88, 'a');

    // A word longer than the width breaks at the width; nothing is lost.
    const QString longWord = QString(100, 'x') + "yz";
    // 102 characters: the first 88 x on one line, then "xxxxxxxxxxyz", with nothing dropped.
    MStock::Print_Wrapped_Field(s, "", longWord);
    QStringList lines = columnLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString(88, 'x'));
    EXPECT_EQ(lines.join(""), longWord);

    // The blank at the break point is dropped; a second one starts the next line.
    s.clear();
    // 88 a fill the line exactly. The first blank is taken by the break and the second starts "
    // bbb".
    MStock::Print_Wrapped_Field(s, "", a88 + "  bbb");
    EXPECT_EQ(columnLines(), (QStringList{a88, " bbb"}));

    // Ordinary text breaks between words, each line within the width.
    s.clear();
    QStringList words;
    for (int i = 0; i < 60; ++i) words << QStringLiteral("word%1").arg(i);
    // Single blanks between words. Rejoining the lines with one blank must give the text back, so
    // each break takes exactly one blank.
    MStock::Print_Wrapped_Field(s, "", words.join(' '));
    lines = columnLines();
    EXPECT_GT(lines.size(), 3);
    for (const QString& l : lines) EXPECT_LE(l.size() * 2, 176) << l.toStdString();
    EXPECT_EQ(lines.join(' '), words.join(' '));
}

TEST_F(PageModel, EmptyWrappedFieldPrintsNothingNotEvenItsCaption)
{
    // The CR LF case shows that text made only of line breaks counts as empty.
    MStock::Print_Wrapped_Field(s, "Health", "");
    MStock::Print_Wrapped_Field(s, "Notes", "\r\n");
    // No op of any kind, not even a caption or font change.
    EXPECT_TRUE(s.ops().empty());
}

// --- Pictures ---------------------------------------------------------------

namespace {

// A PNG of the given size in millimetres at 10 dots a millimetre.
QString makePicture(const QTemporaryDir& dir, const QString& name, int wMm, int hMm)
{
    // 10 dots a millimetre is 10000 dots a metre, so the size read back is wMm by hMm millimetres.
    QImage img(wMm * 10, hMm * 10, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    img.setDotsPerMeterX(10000);
    img.setDotsPerMeterY(10000);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

}  // namespace

TEST_F(PageModel, PictureScaledDownIntoItsBoxWithoutARule)
{
    QTemporaryDir dir;
    const QString path = makePicture(dir, "wide.png", 100, 50);
    double w = 0, h = 0;
    // Picture_Size_Mm reads the size back from the file's dots per metre.
    ASSERT_TRUE(MStock::Picture_Size_Mm(path, w, h));
    EXPECT_NEAR(w, 100, eps);
    EXPECT_NEAR(h, 50, eps);

    s.setCurrentY(40);
    // 100 by 50 scaled into a box 60 by 60 at x 20 gives 0.6 of each side: 60 by 30.
    MStock::Print_Picture(s, path, 60, 60, 20);
    const auto pics = s.ops(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_NEAR(pics[0].x, 20, eps);
    EXPECT_NEAR(pics[0].x2 - pics[0].x, 60, eps);
    // 2.5 below the print position 40. With a box given, the picture is not centred down the box.
    EXPECT_NEAR(pics[0].y, 42.5, eps);
    EXPECT_NEAR(pics[0].y2 - pics[0].y, 30, eps);
    EXPECT_TRUE(s.ops(Kind::Line).empty());
    // 42.5 + 30 + 2.5 = 75.
    EXPECT_NEAR(s.currentY(), 75, eps);  // 2.5 below the picture
    // Drawing the picture leaves the user scale as it was.
    EXPECT_EQ(s.scaleMode(), print::ScaleMode::User);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 200);
}

TEST_F(PageModel, SmallPictureKeepsItsSizeAndIsCentredInItsBoxOrOnThePage)
{
    QTemporaryDir dir;
    const QString path = makePicture(dir, "small.png", 20, 10);

    s.setCurrentY(30);
    // Smaller than the box, so unscaled. (20 + 80) / 2 − 20 / 2 = 40.
    MStock::Print_Picture(s, path, 60, 60, 20);  // centred in the box 20..80
    auto pics = s.ops(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_NEAR(pics[0].x, 40, eps);
    EXPECT_NEAR(pics[0].x2 - pics[0].x, 20, eps);
    EXPECT_NEAR(pics[0].y2 - pics[0].y, 10, eps);

    s.clear();
    s.setCurrentY(30);
    // -1 for the last two: (200 − 20) / 2 = 90 across the page, and the picture ends at 32.5 + 10.
    MStock::Print_Picture(s, path, 60, -1, -1);  // centred on the page, then a rule
    pics = s.ops(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_NEAR(pics[0].x, 90, eps);
    EXPECT_NEAR(pics[0].y, 32.5, eps);
    const auto rule = s.ops(Kind::Line);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_NEAR(rule[0].x, 0, eps);
    EXPECT_NEAR(rule[0].x2, 199, eps);
    EXPECT_NEAR(rule[0].y, 45 + 2, eps);  // 2 below the new print position 45
    EXPECT_NEAR(rule[0].y2, 47, eps);
}

TEST_F(PageModel, PictureWiderThanThePrintableWidthFitsItLessTwentyFiveMillimetres)
{
    QTemporaryDir dir;
    // 350 by 50 mm is wider than the 200-unit page.
    const QString path = makePicture(dir, "panorama.png", 350, 50);
    MStock::Print_Picture(s, path, 60, -1, -1);
    const auto pics = s.ops(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    // 200 − 25 = 175 wide. 350 × 0.5 by 50 × 0.5 keeps the 7 to 1 shape, and (200 − 175) / 2 =
    // 12.5.
    EXPECT_NEAR(pics[0].x2 - pics[0].x, 175, eps);
    EXPECT_NEAR(pics[0].y2 - pics[0].y, 25, eps);
    EXPECT_NEAR(pics[0].x, 12.5, eps);
}

TEST_F(PageModel, PictureThatCannotBeReadPrintsNothing)
{
    QTemporaryDir dir;
    const QString notPicture = dir.filePath("notes.png");
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // A path with no file, a file holding text, and an empty path.
    for (const QString& path : {dir.filePath("missing.jpg"), notPicture, QString()}) {
        s.setCurrentX(12);
        s.setCurrentY(50);
        MStock::Print_Picture(s, path, 60, -1, -1);
        EXPECT_TRUE(s.ops().empty()) << path.toStdString();
        // Nothing moves: the print position and the user scale are both left as they were.
        EXPECT_NEAR(s.currentX(), 12, eps);
        EXPECT_NEAR(s.currentY(), 50, eps);
        EXPECT_EQ(s.scaleMode(), print::ScaleMode::User);
        EXPECT_DOUBLE_EQ(s.scaleHeight(), 280);
    }
}

// --- Text cut to width ------------------------------------------------------

TEST_F(PageModel, TextCutToWidth)
{
    // At 10 points a character is 2 units.
    s.setFontSize(10);  // 2 units a character
    struct Case { QString text; int width; QString printed; } cases[] = {
        {"  Hello world  ", 20, "Hello worl"},
        {"Hello", 20, "Hello"},
        {" Hello ", 10, "Hello"},
        {"Hello", 9, "Hell"},
        {"Hello", 0, ""},
        {"    ", 20, ""},
    };
    for (const auto& c : cases) {
        s.clear();
        s.setCurrentX(30);
        s.setCurrentY(40);
        MStock::Print_Text_To_Width(s, c.text, c.width);
        EXPECT_EQ(s.texts(), c.printed.isEmpty() ? QStringList{} : QStringList{c.printed}) << c.text.toStdString();
        // The position advances by what was printed, 2 units a character; nothing printed leaves
        // it at 30.
        EXPECT_NEAR(s.currentX(), 30 + 2 * c.printed.size(), eps);
        EXPECT_NEAR(s.currentY(), 40, eps);  // stays on the line
    }
}

// --- Printer set-up and the end of a job -----------------------------------

namespace {

// Installs a recording surface named "Office Laser" as the current printer and keeps the one it
// replaced. The destructor puts that one back, so each test leaves the global printer as it found
// it.
struct CurrentRecorder {
    RecordingSurface* surface;
    std::unique_ptr<print::PrintSurface> previous;
    CurrentRecorder()
    {
        auto rec = std::make_unique<RecordingSurface>(200, 280, "Office Laser");
        // The pointer is taken before the move; the print module owns the surface from then on.
        surface = rec.get();
        previous = print::setPrinter(std::move(rec));
    }
    ~CurrentRecorder() { print::setPrinter(std::move(previous)); }
};

}  // namespace

TEST_F(PageModel, PrinterSetupMakesTheChosenPrinterTheOneUsed)
{
    CurrentRecorder cur;
    app().PedigreeTerm = "Pedigree";
    test::ScriptedDialogService dialogs;
    ui::PrinterChoice choice;
    choice.printerName = "Barn Inkjet";
    choice.copies = 3;
    choice.orientation = QPageLayout::Landscape;
    choice.paperSize = QPageSize::Letter;
    // The dialog service answers the next printer request with this choice.
    dialogs.choosePrinter(choice);

    MStock::Printer_Setup();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto& req = dialogs.requests()[0].printer;
    // The title is built from app().PedigreeTerm.
    EXPECT_EQ(req.title, "Print Pedigree Sheet Options");
    // The dialog opens on the current printer's name with one copy.
    EXPECT_EQ(req.initial.printerName, "Office Laser");
    EXPECT_EQ(req.initial.copies, 1);
    EXPECT_FALSE(req.pageNumbersEnabled);
    EXPECT_FALSE(req.selectionEnabled);

    // Set-up changes the installed surface itself; it does not install another.
    EXPECT_EQ(&print::printer(), cur.surface);
    EXPECT_EQ(cur.surface->deviceName(), "Barn Inkjet");
    EXPECT_EQ(cur.surface->copies(), 3);
    EXPECT_EQ(cur.surface->orientation(), print::Orientation::Landscape);
    EXPECT_EQ(cur.surface->paperSize().id(), QPageSize::Letter);
}

TEST_F(PageModel, PrinterSetupCancelledOrRefusedChangesNothing)
{
    CurrentRecorder cur;
    // Two copies, so a change to the default 1 would show.
    cur.surface->setCopies(2);
    test::ScriptedDialogService dialogs;
    dialogs.cancel();
    MStock::Printer_Setup();
    EXPECT_EQ(cur.surface->copies(), 2);
    EXPECT_EQ(cur.surface->deviceName(), "Office Laser");

    // A printer that cannot be used is said so, and nothing changes.
    cur.surface->refuseDevice("Gone Printer");
    ui::PrinterChoice choice;
    choice.printerName = "Gone Printer";
    choice.copies = 5;
    dialogs.choosePrinter(choice);
    test::ScriptedMessageService msgs;
    msgs.expect("The printer \"Gone Printer\" is not available. The printer settings have not been changed.",
                ui::vbExclamation, "");
    MStock::Printer_Setup();
    EXPECT_EQ(cur.surface->copies(), 2);
    EXPECT_EQ(cur.surface->deviceName(), "Office Laser");
}

TEST_F(PageModel, PrinterSetupCanPrintIntoAFile)
{
    CurrentRecorder cur;
    test::ScriptedDialogService dialogs;
    ui::PrinterChoice choice;
    choice.printToFile = true;
    // The chosen output port becomes the surface's output file.
    choice.outputPort = "/tmp/sheet.pdf";
    dialogs.choosePrinter(choice);
    MStock::Printer_Setup();
    EXPECT_EQ(cur.surface->outputFile(), "/tmp/sheet.pdf");
}

TEST_F(PageModel, JobThatFailsIsReportedOnceAndNotAsSuccess)
{
    // The next job fails with this reason, but the calls before the end still run.
    s.failNextJob("No printer is installed. Install a printer and try again.");
    MStock::Print_Page_Heading(s, false);
    // Eighty lines run across several pages; the failed job must take them all without showing
    // any.
    MStock::Print_Wrapped_Field(s, "Notes", numberedLines(80));  // runs over pages without drawing
    test::ScriptedMessageService msgs;
    msgs.expect("The printout could not be printed.\n\nNo printer is installed. Install a printer and try again.",
                ui::vbExclamation, "");
    // The message is shown once, with the reason after a blank line, and End_Print_Job returns
    // false.
    EXPECT_FALSE(MStock::End_Print_Job(s));
    EXPECT_TRUE(s.texts().isEmpty());

    MStock::Print_Page_Heading(s, false);
    // The next job succeeds with no message. Only this job counts as ended.
    EXPECT_TRUE(MStock::End_Print_Job(s));  // no message this time
    EXPECT_EQ(s.jobsEnded(), 1);
}

TEST_F(PageModel, WithNoPrinterEachPrintoutIsOfferedAsAPdfFile)
{
    // The destructor of Reset removes the hook when the test returns, also when an ASSERT returns
    // early.
    print::setNoPrinterChoice(MStock::Choose_Printout_Pdf);
    struct Reset {
        ~Reset() { print::setNoPrinterChoice({}); }
    } reset;
    s.setNoPrinter(true);
    QTemporaryDir dir;
    test::ScriptedDialogService dialogs;
    test::ScriptedMessageService msgs;

    // A name without an extension is saved with ".pdf" added.
    dialogs.chooseFile(dir.filePath("bramble"));  // the extension is added
    MStock::Print_Page_Heading(s, false);
    EXPECT_TRUE(MStock::End_Print_Job(s));
    EXPECT_EQ(s.jobFile(), dir.filePath("bramble.pdf"));
    EXPECT_FALSE(s.texts().isEmpty());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto& ask = dialogs.requests()[0].file;
    EXPECT_EQ(ask.title, "No printer is installed - Save the printout as a PDF file");
    EXPECT_EQ(ask.initialDir, Documents_Folder());
    EXPECT_EQ(ask.filters, QStringList{"PDF Files (*.pdf)"});
    EXPECT_TRUE(ask.overwritePrompt);

    // Each job asks again; declining prints nothing and says nothing more.
    s.clear();
    // Declining is a cancelled job with no document begun, even after many pages of output.
    dialogs.cancel();
    MStock::Print_Page_Heading(s, false);
    MStock::Print_Wrapped_Field(s, "Notes", numberedLines(80));
    EXPECT_FALSE(MStock::End_Print_Job(s));
    EXPECT_TRUE(s.cancelled());
    EXPECT_TRUE(s.ops(Kind::BeginDoc).empty());
    EXPECT_TRUE(s.texts().isEmpty());

    // A name that gained its extension is not replaced unasked.
    QFile existing(dir.filePath("kept.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    s.clear();
    dialogs.chooseFile(dir.filePath("kept"));
    // Answering No to the replace question prints nothing.
    msgs.expect(dir.filePath("kept.pdf") + " already exists.\r\nDo you want to replace it?",
                ui::vbYesNo | ui::vbExclamation, "Save Printout", ui::vbNo);
    MStock::Print_Page_Heading(s, false);
    EXPECT_FALSE(MStock::End_Print_Job(s));
    EXPECT_TRUE(s.ops(Kind::BeginDoc).empty());

    // With a printer there is nothing to ask.
    s.setNoPrinter(false);
    // With a printer installed, no file is asked for and no job file is set.
    MStock::Print_Page_Heading(s, false);
    EXPECT_TRUE(MStock::End_Print_Job(s));
    EXPECT_EQ(s.jobFile(), "");
    // Three requests: bramble, the cancel and kept. The job with a printer adds none.
    EXPECT_EQ(dialogs.requests().size(), 3u);
    // Checks that each expected message was shown.
    msgs.verify();
}

// Printing into a file (the set-up's "Print to File"): each printout asks
// for its file, proposing the last one, with the dialog's own question
// before an existing file is replaced; cancelled, nothing is printed and
// nothing said; a name that gains .pdf is asked about before it replaces.
TEST_F(PageModel, PrintingIntoAFileAsksForEachPrintoutsFile)
{
    print::setPrintFileChoice(MStock::Choose_Print_File);
    struct Reset {
        ~Reset() { print::setPrintFileChoice({}); }
    } reset;
    QTemporaryDir dir;
    const QString setUp = dir.filePath("Search List.pdf");
    // An empty device name and a file path set up printing into that file. The file is proposed at
    // the first ask, in its own folder.
    ASSERT_TRUE(s.selectDevice(QString(), setUp));
    test::ScriptedDialogService dialogs;
    test::ScriptedMessageService msgs;

    // Another name: that file is written, and proposed next time.
    dialogs.chooseFile(dir.filePath("Bess.pdf"));
    MStock::Print_Page_Heading(s, false);
    EXPECT_TRUE(MStock::End_Print_Job(s));
    EXPECT_EQ(s.jobFile(), dir.filePath("Bess.pdf"));
    EXPECT_FALSE(s.texts().isEmpty());
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const auto& ask = dialogs.requests()[0].file;
    EXPECT_EQ(dialogs.requests()[0].kind, test::ScriptedDialogService::Kind::Save);
    EXPECT_EQ(ask.title, "Print to File");
    EXPECT_EQ(ask.fileName, setUp);
    EXPECT_EQ(ask.initialDir, dir.path());
    EXPECT_EQ(ask.filters, QStringList{"PDF Files (*.pdf)"});
    EXPECT_EQ(ask.defaultSuffix, "pdf");
    EXPECT_TRUE(ask.overwritePrompt);
    // The chosen file also becomes the output file proposed at the next ask.
    EXPECT_EQ(s.outputFile(), dir.filePath("Bess.pdf"));

    // Cancelled: no printout, no message.
    s.clear();
    dialogs.cancel();
    MStock::Print_Page_Heading(s, false);
    MStock::Print_Wrapped_Field(s, "Notes", numberedLines(80));
    EXPECT_FALSE(MStock::End_Print_Job(s));
    EXPECT_TRUE(s.cancelled());
    EXPECT_TRUE(s.ops(Kind::BeginDoc).empty());
    // The cancelled ask proposed Bess.pdf, and cancelling leaves that output file as it was.
    EXPECT_EQ(dialogs.requests()[1].file.fileName, dir.filePath("Bess.pdf"));
    EXPECT_EQ(s.outputFile(), dir.filePath("Bess.pdf"));

    // The same name again (its replacing confirmed in the dialog).
    s.clear();
    // The dialog's own overwrite prompt covers this name, so no further message is expected.
    dialogs.chooseFile(dir.filePath("Bess.pdf"));
    MStock::Print_Page_Heading(s, false);
    EXPECT_TRUE(MStock::End_Print_Job(s));
    EXPECT_EQ(s.jobFile(), dir.filePath("Bess.pdf"));

    // A typed name that gains .pdf and would replace a file: asked; No
    // prints nothing, Yes prints into it.
    QFile existing(dir.filePath("Litter.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString question = dir.filePath("Litter.pdf") + " already exists.\r\nDo you want to replace it?";
    // No returns false and begins no document; Yes returns true and prints into Litter.pdf.
    for (const ui::MsgAnswer answer : {ui::vbNo, ui::vbYes}) {
        s.clear();
        dialogs.chooseFile(dir.filePath("Litter"));
        msgs.expect(question, ui::vbYesNo | ui::vbExclamation, "Save Printout", answer);
        MStock::Print_Page_Heading(s, false);
        EXPECT_EQ(MStock::End_Print_Job(s), answer == ui::vbYes);
        EXPECT_EQ(s.ops(Kind::BeginDoc).empty(), answer == ui::vbNo);
    }
    EXPECT_EQ(s.jobFile(), dir.filePath("Litter.pdf"));
    // Five asks: Bess, the cancel, Bess again, and Litter twice.
    EXPECT_EQ(dialogs.requests().size(), 5u);
    msgs.verify();
}
