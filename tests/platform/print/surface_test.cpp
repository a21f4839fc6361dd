// The drawing surface's model on the recording device (1 page unit = 1 mm
// under the scale (0,0)-(200,280); 10 pt text: 4 mm lines, 2 mm characters),
// and a smoke test of the Qt surface writing a PDF file.

#include "platform/os/FileCopy.h"
#include "platform/print/QtPrintSurface.h"
#include "platform/print/RecordingSurface.h"
#include "support/LinkedFile.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QPrinterInfo>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>


using namespace vantor::print;
using Kind = RecordingSurface::Kind;

namespace {

// The permissions of a folder bind root only without its right to pass
// over them: while the guard lives, this thread gives that right up
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), as a breeder's own account has
// none. Nothing changes for a user who is not root.
class WithoutOverride {
public:
    WithoutOverride()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, less) == 0;
    }
    ~WithoutOverride()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;
    // Whether the folder's permissions now bind this thread.
    bool binding() const { return ::geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

RecordingSurface pageSurface()
{
    RecordingSurface s;
    s.setScale(0, 0, 200, 280);
    s.setFontSize(10);
    return s;
}

}  // namespace

TEST(PrintSurface, ScaleModesGiveThePrintableAreaInTheirUnits)
{
    RecordingSurface s;  // 200 x 280 mm
    struct Case { ScaleMode mode; double w, h; } cases[] = {
        {ScaleMode::Millimeters, 200, 280},
        {ScaleMode::Centimeters, 20, 28},
        {ScaleMode::Pixels, 2000, 2800},
        {ScaleMode::Inches, 200 / 25.4, 280 / 25.4},
        {ScaleMode::Points, 200 / 25.4 * 72, 280 / 25.4 * 72},
        {ScaleMode::Twips, 200 / 25.4 * 1440, 280 / 25.4 * 1440},
    };
    for (const auto& c : cases) {
        s.setScale(5, 5, 10, 10);
        s.setScaleMode(c.mode);
        EXPECT_EQ(s.scaleMode(), c.mode);
        EXPECT_DOUBLE_EQ(s.scaleLeft(), 0);
        EXPECT_DOUBLE_EQ(s.scaleTop(), 0);
        EXPECT_NEAR(s.scaleWidth(), c.w, 1e-9) << int(c.mode);
        EXPECT_NEAR(s.scaleHeight(), c.h, 1e-9) << int(c.mode);
    }
    s.setScale(0, 0, 200, 280);
    EXPECT_EQ(s.scaleMode(), ScaleMode::User);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 200);
    EXPECT_DOUBLE_EQ(s.scaleHeight(), 280);
    // Setting one edge switches to a user scale and keeps the rest.
    s.setScaleMode(ScaleMode::Centimeters);
    s.setScaleWidth(40);
    EXPECT_EQ(s.scaleMode(), ScaleMode::User);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 40);
    EXPECT_DOUBLE_EQ(s.scaleHeight(), 28);
}

TEST(PrintSurface, PositionKeepsItsPlaceOnThePageWhenTheScaleChanges)
{
    RecordingSurface s;
    s.setScale(0, 0, 100, 140);  // 2 mm a unit
    s.setCurrentX(50);
    s.setCurrentY(10);
    s.setScaleMode(ScaleMode::Millimeters);
    EXPECT_NEAR(s.currentX(), 100, 1e-9);
    EXPECT_NEAR(s.currentY(), 20, 1e-9);
    s.setCurrentY(s.currentY() + 2.5);
    s.setScale(0, 0, 200, 280);
    EXPECT_NEAR(s.currentY(), 22.5, 1e-9);
    // An offset scale: the scale's own origin is the printable area's top left.
    s.setScale(10, 20, 210, 300);
    EXPECT_NEAR(s.currentX(), 110, 1e-9);
    EXPECT_NEAR(s.currentY(), 42.5, 1e-9);
}

TEST(PrintSurface, TextWithoutLineEndMovesRightByItsWidth)
{
    auto s = pageSurface();
    s.setCurrentX(2);
    s.setCurrentY(18);
    s.print("abc");
    EXPECT_NEAR(s.currentX(), 8, 1e-9);  // 3 characters of 2 mm
    EXPECT_NEAR(s.currentY(), 18, 1e-9);
    s.print("");
    EXPECT_NEAR(s.currentX(), 8, 1e-9);
    const auto texts = s.ops(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "abc");
    EXPECT_NEAR(texts[0].x, 2, 1e-9);
    EXPECT_NEAR(texts[0].y, 18, 1e-9);
}

TEST(PrintSurface, TextWithLineEndReturnsToTheLeftEdgeOneLineDown)
{
    auto s = pageSurface();
    s.setCurrentX(21);
    s.setCurrentY(18);
    s.printLine("ab");
    EXPECT_NEAR(s.currentX(), 0, 1e-9);
    EXPECT_NEAR(s.currentY(), 22, 1e-9);
    // An empty line still moves down one line of the current font.
    s.setFontSize(30);
    s.printLine();
    EXPECT_NEAR(s.currentY(), 34, 1e-9);
    // The left edge is the scale's, not 0.
    s.setScale(10, 0, 210, 280);
    s.setCurrentX(100);
    s.printLine("x");
    EXPECT_NEAR(s.currentX(), 10, 1e-9);
}

TEST(PrintSurface, FontSizeStaysInPointsWhateverTheScale)
{
    RecordingSurface s;
    s.setFontSize(10);
    s.setScale(0, 0, 200, 280);
    EXPECT_NEAR(s.textHeight("Ag"), 4, 1e-9);
    EXPECT_NEAR(s.textWidth("abcd"), 8, 1e-9);
    s.setScale(0, 0, 100, 140);
    EXPECT_NEAR(s.textHeight(), 2, 1e-9);
    EXPECT_NEAR(s.textWidth("abcd"), 4, 1e-9);
    s.setScaleMode(ScaleMode::Centimeters);
    EXPECT_NEAR(s.textHeight(), 0.4, 1e-9);
    s.setScaleMode(ScaleMode::Points);
    EXPECT_NEAR(s.textHeight(), 4 / 25.4 * 72, 1e-9);
    EXPECT_DOUBLE_EQ(s.fontSize(), 10);
    s.setFontSize(14);
    s.setScale(0, 0, 200, 280);
    s.print("x");
    EXPECT_DOUBLE_EQ(s.ops(Kind::Text).at(0).fontSize, 14);
}

TEST(PrintSurface, LinesBoxesAndCirclesEndAtTheirEndPoint)
{
    auto s = pageSurface();
    s.setDrawWidth(3);
    s.line(1, 2, 30, 40);
    EXPECT_NEAR(s.currentX(), 30, 1e-9);
    EXPECT_NEAR(s.currentY(), 40, 1e-9);
    s.box(0, 16, 199, 279);
    EXPECT_NEAR(s.currentX(), 199, 1e-9);
    EXPECT_NEAR(s.currentY(), 279, 1e-9);
    s.box(50, 60, 10, 20, colorFromRgbNumber(255), BoxFill::Filled);  // corners either way round
    EXPECT_NEAR(s.currentX(), 10, 1e-9);
    EXPECT_NEAR(s.currentY(), 20, 1e-9);
    s.circle(100, 100, 5);
    EXPECT_NEAR(s.currentX(), 100, 1e-9);
    EXPECT_NEAR(s.currentY(), 100, 1e-9);

    const auto lines = s.ops(Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].drawWidth, 3);
    EXPECT_NEAR(lines[0].x2, 30, 1e-9);
    const auto boxes = s.ops(Kind::Box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0].filled);  // the default fill style is transparent
    EXPECT_TRUE(boxes[1].filled);
    EXPECT_EQ(boxes[1].color, QColor(Qt::red));
    EXPECT_NEAR(boxes[1].x, 10, 1e-9);
    EXPECT_NEAR(boxes[1].y2, 60, 1e-9);
    EXPECT_NEAR(s.ops(Kind::Circle).at(0).radius, 5, 1e-9);
}

TEST(PrintSurface, ColoursAndDrawModes)
{
    EXPECT_EQ(colorFromRgbNumber(255), QColor(255, 0, 0));
    EXPECT_EQ(colorFromRgbNumber(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(rgbNumberOf(QColor(0, 255, 0)), 0xFF00);

    auto s = pageSurface();
    s.setForeColor(Qt::blue);
    s.line(0, 0, 10, 10);
    s.line(0, 0, 10, 10, QColor(Qt::green));
    s.setDrawMode(DrawMode::Blackness);
    s.line(0, 0, 10, 10, QColor(Qt::green));
    s.print("t");
    const auto lines = s.ops(Kind::Line);
    EXPECT_EQ(lines[0].color, QColor(Qt::blue));
    EXPECT_EQ(lines[1].color, QColor(Qt::green));
    EXPECT_EQ(lines[2].color, QColor(Qt::black));
    EXPECT_EQ(s.ops(Kind::Text).at(0).color, QColor(Qt::blue));  // text keeps the fore colour
}

TEST(PrintSurface, PicturesKeepThePosition)
{
    auto s = pageSurface();
    s.setCurrentX(7);
    s.setCurrentY(9);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::gray);
    s.paintPicture(img, 20, 30, 60, 30);
    EXPECT_NEAR(s.currentX(), 7, 1e-9);
    EXPECT_NEAR(s.currentY(), 9, 1e-9);
    const auto pics = s.ops(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_NEAR(pics[0].x, 20, 1e-9);
    EXPECT_NEAR(pics[0].x2, 80, 1e-9);
    EXPECT_NEAR(pics[0].y2, 60, 1e-9);
    EXPECT_EQ(pics[0].pictureSize, QSize(40, 20));
}

TEST(PrintSurface, JobBeginsAtTheFirstDrawingAndPagesFollow)
{
    auto s = pageSurface();
    s.setFontBold(true);
    s.setCurrentY(100);
    EXPECT_FALSE(s.jobActive());
    EXPECT_TRUE(s.ops().empty());

    s.printLine("one");
    EXPECT_TRUE(s.jobActive());
    EXPECT_EQ(s.page(), 1);
    s.newPage();
    EXPECT_EQ(s.page(), 2);
    EXPECT_NEAR(s.currentX(), 0, 1e-9);
    EXPECT_NEAR(s.currentY(), 0, 1e-9);
    s.printLine("two");
    EXPECT_TRUE(s.endDoc());
    EXPECT_FALSE(s.jobActive());

    std::vector<Kind> kinds;
    for (const auto& op : s.ops()) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::BeginDoc, Kind::Text, Kind::NewPage, Kind::Text, Kind::EndDoc}));
    EXPECT_EQ(s.ops(Kind::Text).at(1).page, 2);
    EXPECT_EQ(s.jobsEnded(), 1);

    // A second job begins afresh; killDoc abandons it.
    s.printLine("three");
    EXPECT_EQ(s.page(), 1);
    s.killDoc();
    EXPECT_EQ(s.jobsKilled(), 1);
    EXPECT_EQ(s.jobsEnded(), 1);
    EXPECT_FALSE(s.jobActive());
    // Ending with no job is no failure and sends nothing.
    EXPECT_TRUE(s.endDoc());
    EXPECT_EQ(s.jobsEnded(), 1);
}

TEST(PrintSurface, JobThatCannotStartFailsWithoutDrawingAndKeepsTheModelGoing)
{
    auto s = pageSurface();
    s.failNextJob("No printer is installed.");
    s.setCurrentY(20);
    s.printLine("lost");
    s.line(0, 30, 199, 30);
    EXPECT_TRUE(s.failed());
    EXPECT_NEAR(s.currentX(), 199, 1e-9);  // positions move as if drawn
    EXPECT_NEAR(s.currentY(), 30, 1e-9);
    s.newPage();
    EXPECT_TRUE(s.ops(Kind::Text).empty());
    EXPECT_TRUE(s.ops(Kind::Line).empty());
    EXPECT_FALSE(s.endDoc());
    EXPECT_EQ(s.errorMessage(), "No printer is installed.");
    EXPECT_EQ(s.jobsEnded(), 0);

    // The next job starts clean.
    s.printLine("kept");
    EXPECT_FALSE(s.failed());
    EXPECT_TRUE(s.endDoc());
    EXPECT_EQ(s.texts(), QStringList{"kept"});
}

TEST(PrintSurface, OrientationAndCopiesStaySetForLaterJobs)
{
    RecordingSurface s;
    s.setScaleMode(ScaleMode::Millimeters);
    s.setOrientation(Orientation::Landscape);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 280);
    EXPECT_DOUBLE_EQ(s.scaleHeight(), 200);
    s.setCopies(3);
    s.printLine("x");
    // Changed while a job runs: the running job keeps its page.
    s.setOrientation(Orientation::Portrait);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 280);
    s.endDoc();
    EXPECT_EQ(s.orientation(), Orientation::Portrait);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 200);
    EXPECT_EQ(s.copies(), 3);
    s.setCopies(0);
    EXPECT_EQ(s.copies(), 1);
}

// A printout drawn beside the window has its file chosen before its device
// starts: until the device starts, the page set up meanwhile is the job's.
TEST(PrintSurface, AJobWhoseDeviceHasNotStartedTakesThePageSetUpMeanwhile)
{
    RecordingSurface s;
    s.setScaleMode(ScaleMode::Millimeters);
    ASSERT_TRUE(s.chooseJobFile());
    EXPECT_TRUE(s.ops(RecordingSurface::Kind::BeginDoc).empty()) << "no device started yet";
    s.setOrientation(Orientation::Landscape);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 280);
    s.printLine("x");
    EXPECT_EQ(s.ops(RecordingSurface::Kind::BeginDoc).size(), 1u);
    s.setOrientation(Orientation::Portrait);
    EXPECT_DOUBLE_EQ(s.scaleWidth(), 280) << "the started job keeps its page";
    EXPECT_TRUE(s.endDoc());

    // Stopped before its device started: the job goes, nothing was begun.
    ASSERT_TRUE(s.chooseJobFile());
    s.killDoc();
    EXPECT_EQ(s.ops(RecordingSurface::Kind::BeginDoc).size(), 1u);
    s.printLine("next");
    EXPECT_TRUE(s.endDoc());
    EXPECT_EQ(s.jobsEnded(), 2);
}

TEST(PrintSurface, CurrentPrinterCanBeReplaced)
{
    auto rec = std::make_unique<RecordingSurface>(200, 280, "Test Printer");
    RecordingSurface* raw = rec.get();
    auto old = setPrinter(std::move(rec));
    EXPECT_EQ(&printer(), raw);
    EXPECT_EQ(printer().deviceName(), "Test Printer");
    setPrinter(std::move(old));
}

// --- The Qt surface ---------------------------------------------------------

TEST(QtPrintSurface, PrintsTextToAPdfFile)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    auto s = QtPrintSurface::forPdf(path);
    s->setScale(0, 0, 200, 280);
    s->setFontName("Liberation Sans");
    s->setFontSize(14);
    EXPECT_GT(s->textWidth("Champion Doe"), 10);
    EXPECT_LT(s->textWidth("Champion Doe"), 60);
    EXPECT_GT(s->textHeight(), 4);
    EXPECT_LT(s->textHeight(), 8);
    s->setCurrentX(10);
    s->setCurrentY(20);
    s->printLine("Champion Doe");
    s->box(0, 16, 199, 279);
    s->newPage();
    s->printLine("Second sheet");
    ASSERT_TRUE(s->endDoc()) << s->errorMessage().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});  // no part file left

    QProcess p;
    p.start(pdftotext, {path, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Champion Doe")) << text.toStdString();
    EXPECT_TRUE(text.contains("Second sheet"));
    EXPECT_TRUE(text.contains('\f'));  // two pages
}

TEST(QtPrintSurface, JobThatCannotStartReportsFailure)
{
    QTemporaryDir dir;
    auto pdf = QtPrintSurface::forPdf(dir.filePath("missing/folder/out.pdf"));
    pdf->printLine("x");
    EXPECT_TRUE(pdf->failed());
    EXPECT_FALSE(pdf->endDoc());
    EXPECT_EQ(pdf->errorMessage(), "The file \"" + dir.filePath("missing/folder/out.pdf") +
                                       "\" could not be written. The folder " + dir.filePath("missing/folder") +
                                       " does not exist.");

    auto named = QtPrintSurface::forPrinter("No Such Printer 7f3a");
    named->setScale(0, 0, 200, 280);
    named->printLine("x");
    named->line(0, 0, 10, 10);
    EXPECT_FALSE(named->endDoc());
    EXPECT_TRUE(named->errorMessage().contains("No Such Printer 7f3a"));

    if (installedPrinters().isEmpty()) {  // the default printer, when there is none
        QtPrintSurface none;
        none.printLine("x");
        EXPECT_FALSE(none.endDoc());
        EXPECT_EQ(none.errorMessage(), "No printer is installed. Install a printer and try again.");
    }
}

TEST(QtPrintSurface, PdfFileIsReplacedOnlyBySuccessfulJob)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    auto s = QtPrintSurface::forPdf(path);
    s->printLine("abandoned");
    s->killDoc();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.pdf"});
}

// A printout killed with the program leaves its PDF in the making under a
// name the clean-up knows; the next printout to that file removes it, but
// never a link or a folder under such a name, nor another file's.
TEST(QtPrintSurface, AKilledPrintoutsLeftoverGoesWithTheNextJobToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.pdf");
    const QString leftover = vantor::os::temporaryNameBeside(path);
    const QString other = vantor::os::temporaryNameBeside(dir.filePath("other.pdf"));
    const QString folder = vantor::os::temporaryNameBeside(path);
    for (const QString& f : {leftover, other}) {
        QFile part(f);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("%PDF-1.4 half");
    }
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_TRUE(vantor::os::isTemporaryName(QFileInfo(leftover).fileName(), "list.pdf"));

    auto s = QtPrintSurface::forPdf(path);
    s->beginDoc();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "the other file's and the job's own";
    s->killDoc();
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(other).fileName()});

    s->printLine("whole");
    EXPECT_TRUE(s->endDoc());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QFileInfo(other).fileName(), "list.pdf"}));
}

// A PDF file kept in another folder and linked in stays linked when printed
// to again: the file the link names gets the new printout.
TEST(QtPrintSurface, PdfPrintedOntoALinkReplacesTheFileItNames)
{
    QTemporaryDir dir;
    vantor::test::LinkedFile file;
    ASSERT_NO_FATAL_FAILURE(vantor::test::makeLinkedFile(dir, "details.pdf", file));
    const QString& link = file.link;
    const QString& real = file.linked;
    auto s = QtPrintSurface::forPdf(link);
    s->printLine("Champion Doe");
    ASSERT_TRUE(s->endDoc()) << s->errorMessage().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));
    EXPECT_EQ(QDir(dir.filePath("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"details.pdf"});
}

// The PDF writer does not report a failed write itself: a file cut short by a
// full disk must still fail the job, name the file, and leave nothing behind.
TEST(QtPrintSurface, PdfCutShortByAFullDiskFailsTheJobAndIsRemoved)
{
    vantor::test::SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString& mountPoint = disk.path();

    const QString path = QDir(mountPoint).filePath("Pedigree.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Noise does not compress: a few pages of it are far more than 64 KB.
    QImage noise(400, 400, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    auto s = QtPrintSurface::forPdf(path);
    s->setScale(0, 0, 200, 280);
    for (int page = 0; page < 3; ++page) {
        if (page > 0)
            s->newPage();
        s->printLine(QStringLiteral("Page %1").arg(page + 1));
        s->paintPicture(noise, 10, 20, 180, 180);
    }
    EXPECT_FALSE(s->endDoc());
    // Said from the write that failed, whichever page it was on.
    EXPECT_EQ(s->errorMessage(), "The file \"" + path + "\" could not be written. There is not enough room on the disk in " +
                                     mountPoint + " for the printout.");
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList{"Pedigree.pdf"}) << "no partial file left";
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

TEST(QtPrintSurface, WithNoPrinterTheJobGoesIntoTheFileChosenForIt)
{
    if (!QPrinterInfo::defaultPrinterName().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here; this is the case of a system without one";
    QTemporaryDir dir;
    int asked = 0;
    QString answer = dir.filePath("printout.pdf");
    setNoPrinterChoice([&]() -> std::optional<QString> {
        ++asked;
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    });
    struct Reset {
        ~Reset() { setNoPrinterChoice({}); }
    } reset;

    QtPrintSurface s;
    EXPECT_FALSE(s.hasDevice());
    s.setScale(0, 0, 200, 280);
    s.printLine("Pedigree of: Bess");
    s.printLine("second line");  // asked once per job
    ASSERT_TRUE(s.endDoc()) << s.errorMessage().toStdString();
    EXPECT_EQ(asked, 1);
    QFile f(answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    EXPECT_EQ(s.outputFile(), "") << "the file served that job only";

    answer.clear();
    s.printLine("declined");
    EXPECT_FALSE(s.endDoc());
    EXPECT_TRUE(s.cancelled());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"printout.pdf"});
}

// Printing into a file as the set-up chose: each job asks for its file with
// the last one proposed, so no printout replaces the one before unasked;
// declined, nothing is written.
TEST(QtPrintSurface, EachJobIntoAFileAsksForItsFile)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("Search List.pdf");
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("eight pages");
    }
    QStringList proposed;
    std::optional<QString> answer = dir.filePath("Bess.pdf");
    setPrintFileChoice([&](const QString& last) {
        proposed << last;
        return answer;
    });
    struct Reset {
        ~Reset() { setPrintFileChoice({}); }
    } reset;

    auto s = QtPrintSurface::forPdf(first);
    s->setScale(0, 0, 200, 280);
    s->printLine("Details of: Bess");
    s->printLine("second line");  // asked once per job
    ASSERT_TRUE(s->endDoc()) << s->errorMessage().toStdString();
    EXPECT_EQ(proposed, QStringList{first});
    QFile bess(dir.filePath("Bess.pdf"));
    ASSERT_TRUE(bess.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bess.read(5).startsWith("%PDF-"));
    QFile kept(first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("eight pages"));
    EXPECT_EQ(s->outputFile(), dir.filePath("Bess.pdf")) << "proposed next time";

    answer.reset();
    s->printLine("declined");
    EXPECT_FALSE(s->endDoc());
    EXPECT_TRUE(s->cancelled());
    EXPECT_EQ(proposed.last(), dir.filePath("Bess.pdf"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Bess.pdf", "Search List.pdf"}));
    EXPECT_EQ(s->outputFile(), dir.filePath("Bess.pdf"));

    // Without a choice installed (a surface of its own, as the tests'), the
    // job writes the surface's file.
    setPrintFileChoice({});
    s->printLine("again");
    ASSERT_TRUE(s->endDoc()) << s->errorMessage().toStdString();
    EXPECT_EQ(proposed.size(), 2);
}

// A folder the breeder may not write in, and one removed while the printout
// was being written: each says so, and leaves the folder as it was.
TEST(QtPrintSurface, APdfIntoAFolderThatCannotTakeItSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Printouts");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath("Details.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        WithoutOverride user;
        if (!user.binding())
            GTEST_SKIP() << "cannot give up root's right to pass over a folder's permissions";
        auto s = QtPrintSurface::forPdf(path);
        s->printLine("Champion Doe");
        EXPECT_FALSE(s->endDoc());
        EXPECT_EQ(s->errorMessage(), "The file \"" + path + "\" could not be written. The folder " + folder +
                                         " is write-protected: Vantor may not write the printout there.");
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Details.pdf"});
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));

    // Removed half way through the printout.
    auto s = QtPrintSurface::forPdf(path);
    s->printLine("Page 1");
    s->newPage();
    s->printLine("Page 2");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(s->endDoc());
    EXPECT_EQ(s->errorMessage(), "The file \"" + path + "\" could not be written. The folder " + folder +
                                     " does not exist.");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}
