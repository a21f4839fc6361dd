#include "platform/os/RegularFile.h"
#include "platform/print/RecordingSurface.h"
#include "records/FmImages.h"
#include "records/ImagePrint.h"
#include "records_fixture.h"
#include "support/SpecialFiles.h"
#include "support/JobEnd.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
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
