// The Images window while a scan of 12000 x 12000 pixels decodes beside it:
// the keys typed meanwhile act once each, in order, the gallery says the
// scan is on its way, and closing the window stops its decoding.

#include "ProgramFixture.h"

#include "platform/ui/LongJob.h"
#include "records/FmImages.h"
#include "support/ScanPng.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace vantor::test {

TEST_F(ProgramTest, ImagesKeysTypedWhileAScanDecodesActOnceEach)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString scan = folder.filePath("scan.png");
    ASSERT_TRUE(writeScanPng(scan, {QSize(12000, 12000)}));
    const QString photo = folder.filePath("photo.jpg");
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    ASSERT_TRUE(small.save(photo));
    const auto rows = [this](const char* caption) {
        return readBack(registerFile(), QString("SELECT count(*) FROM Images WHERE Caption = '%1'").arg(caption))
            .toStdString();
    };
    auto images = [] { return qobject_cast<records::FmImages*>(QApplication::activeModalWidget()); };

    registerRabbits();
    Script s;
    start(s);
    s.key({"alt+b"}).waitFor("an animal shown", [this] {
        return w->Current_Panel() == shell::FmStock::PanelRecord && w->Record()->CmdImages->isVisible() &&
               isActive(w.get());
    });
    s.key({"alt+i"}).waitFor("Images with the keyboard", [images] { return images() && isActive(images()); });
    s.key({"alt+n"}).waitFor("a new picture's details",
                             [images] { return images() && images()->TxtCaption->hasFocus(); });
    s.type("k1").key({"Tab"}).type(scan).key({"Tab"});
    // Straight on while the scan decodes: Ok, New, the second picture, Ok.
    s.key({"alt+o", "alt+n"}).type("k2").key({"Tab"}).type(photo).key({"Tab", "alt+o"});
    s.waitUpTo(30000, "both pictures saved",
               [this] { return readBack(registerFile(), "SELECT count(*) FROM Images") == "2"; })
        .quiet(500, "anything else the keys might do")
        .act("one row each, as typed", [&] {
            EXPECT_EQ(rows("k1"), "1");
            EXPECT_EQ(rows("k2"), "1");
            EXPECT_EQ(readBack(registerFile(), "SELECT Path FROM Images WHERE Caption = 'k1'"), scan);
            EXPECT_EQ(readBack(registerFile(), "SELECT Path FROM Images WHERE Caption = 'k2'"), photo);
            ASSERT_NE(images(), nullptr) << "Images closed";
            EXPECT_FALSE(images()->frImgDets->isVisible()) << "the gallery shows after the second Ok";
            EXPECT_EQ(ProgramTest::modalShown(), "Images") << "no message came";
        })
        .act("the scan in the gallery, on its way or shown", [images] {
            ASSERT_NE(images(), nullptr);
            const QLabel* scanBox = images()->imgpic[0];
            EXPECT_TRUE(scanBox->text() == "Loading picture..." || !scanBox->pixmap().isNull())
                << scanBox->text().toStdString();
        })
        .key({"alt+b"})
        .waitFor("Images closed", [this] { return !QApplication::activeModalWidget() && isActive(w.get()); });
    // Opened again, the gallery decodes the scan anew; closed at once, the
    // window goes and its decoding stops with it.
    s.key({"alt+i"})
        .waitFor("Images again, decoding the scan",
                 [images] { return images() && isActive(images()) && images()->decoding(); })
        .act("the gallery says the scan is on its way",
             [images] { EXPECT_EQ(images()->imgpic[0]->text(), "Loading picture..."); })
        .key({"alt+b"})
        .waitUpTo(3000, "Images closed at once", [this] { return !QApplication::activeModalWidget(); })
        .act("closed, its decoding stopped", [] {
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window waited for the decoding";
            EXPECT_FALSE(ui::jobsRunning());
        });
    if (!s.run(180000))
        return;
    EXPECT_EQ(readBack(registerFile(), "SELECT count(*) FROM Images"), "2");
}

}  // namespace vantor::test
