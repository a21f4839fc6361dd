#include "platform/os/RegularFile.h"
#include "platform/print/RecordingSurface.h"
#include "records/FmImages.h"
#include "records/ImagePrint.h"
#include "records_fixture.h"
#include "support/SpecialFiles.h"
#include "support/JobEnd.h"
#include "support/ScanPng.h"

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

namespace vantor::records {
namespace {

using test::removeSpecial;
using test::specialFiles;
using test::Watchdog;

class ImageFilesTest : public test::RecordsTest {
protected:
    QTemporaryDir folder;
    QString named = folder.filePath("named.png");
};

// A pipe, a device, a folder or an oversized file named as a picture is
// never read: the image book shows it as a picture it cannot load, at once,
// and a link to a real picture loads as the picture.
TEST_F(ImageFilesTest, SpecialFilesLoadAsPicturesThatCannotBeShown)
{
    for (const auto& special : specialFiles(os::MaxPictureBytes + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(named);
        special.make(named);
        Watchdog watchdog(special.what);
        const LoadedImage loaded = loadImage(named, QSize(100, 100));
        // A folder is no picture file at all, as before.
        const bool folderCase = QString(special.what).contains("folder");
        EXPECT_EQ(loaded.state, folderCase ? ImageLoad::Missing : ImageLoad::InvalidFormat);
        EXPECT_TRUE(loaded.image.isNull());
    }
    removeSpecial(named);
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(folder.filePath("real.png")));
    ASSERT_TRUE(QFile::link(folder.filePath("real.png"), named));
    const LoadedImage loaded = loadImage(named, QSize(100, 100));
    EXPECT_EQ(loaded.state, ImageLoad::Loaded);
    EXPECT_EQ(loaded.image.size(), QSize(30, 20));
}

TEST_F(ImageFilesTest, APipeChosenAsAPictureIsNamedInvalidAndThePathBoxKept)
{
    const long rex = addAnimal({{"Name", "Rex"}});
    current(rex, "Rex");
    test::ScriptedMessageService msgs;
    FmImages w;
    w.Form_Activate();
    w.CmdNew_Click();
    w.TxtPath->setText("typed before");
    test::specialFiles(0).front().make(named);  // a pipe
    Watchdog watchdog("choosing a pipe");
    msgs.expect("Invalid Image Format\n\n" + named, ui::vbExclamation, "Image List");
    EXPECT_EQ(w.Load_Chosen_Image(named), int(ImageLoad::InvalidFormat));
    EXPECT_EQ(w.TxtPath->text(), "typed before");
}

// A scan takes seconds to decode, beside the window: meanwhile its frame
// says it is on its way, in the frame's whole place, and once decoded the
// scan shows there instead.
TEST_F(ImageFilesTest, AScanBeingDecodedSaysSoInItsFrameUntilItShows)
{
    const QString scan = folder.filePath("scan.png");
    ASSERT_TRUE(test::writeScanPng(scan, {QSize(6000, 6000)}));
    const long rex = addAnimal({{"Name", "Rex"}});
    db->exec("INSERT INTO Images (\"Number\", imageno, Caption, Comments, \"Default\", Path) "
             "VALUES (?, 1, 'Scan', '', 1, ?)",
             {qlonglong(rex), scan});
    current(rex, "Rex");
    FmImages w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QLabel* box = w.imgpic[0];
    ASSERT_TRUE(w.decoding());
    EXPECT_EQ(box->text(), "Loading picture...");
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->geometry(), QRect(QPoint(0, 0), w.PicCentre[0]->size())) << "the frame's whole place";
    // Painted: the words are drawn inside the frame, not an empty box.
    const QImage painted = w.PicCentre[0]->grab().toImage();
    const QRgb ground = painted.pixel(painted.width() / 4, 3 * painted.height() / 4);
    int marked = 0;
    for (int y = painted.height() / 3; y < 2 * painted.height() / 3; ++y)
        for (int x = 4; x < painted.width() - 4; ++x)
            marked += painted.pixel(x, y) != ground ? 1 : 0;
    EXPECT_GT(marked, 50) << "the frame shows its words";

    // The details put over the gallery and away again: the scan, dropped
    // meanwhile, is decoded anew, never left saying so with nothing under way.
    w.CmdNew_Click();
    w.CmdBack_Click();  // Cancel
    ASSERT_FALSE(w.frImgDets->isVisible());
    EXPECT_TRUE(w.decoding());
    EXPECT_EQ(box->text(), "Loading picture...");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.decoding(); }, 60000)) << "the scan never ended decoding";
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->pixmap().isNull()) << "the scan shows in the frame";
}

// Printing a picture that is a pipe or a device prints its page without the
// picture, as for a missing file.
TEST_F(ImageFilesTest, PrintingSkipsSpecialFilesAndEnds)
{
    print::RecordingSurface rec;
    for (const auto& special : specialFiles(os::MaxPictureBytes + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(named);
        special.make(named);
        Watchdog watchdog(special.what);
        rec.clear();
        const ImageRow row{1, 1, "Odd", "Its notes", named, false};
        ASSERT_TRUE(test::endOf([&](auto done) { Print_Image_Page(rec, row, {}, done); }));
        ASSERT_TRUE(test::endOf([&](auto done) { Print_All_Images(rec, {row, row}, {}, done); }));
        EXPECT_TRUE(rec.ops(print::RecordingSurface::Kind::Picture).empty());
        EXPECT_TRUE(rec.texts().contains("Its notes"));
    }
}

}  // namespace
}  // namespace vantor::records
