// The Images window while a scan of 12000 x 12000 pixels decodes beside it
// (seconds): the keys typed meanwhile act once each, in order, the details
// and then the gallery say the scan is on its way until it shows, and
// closing the window stops its decoding.

#include "ProgramFixture.h"

#include "platform/ui/LongJob.h"
#include "records/FmImages.h"
#include "support/ScanPng.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace vantor::test {

// Two pictures are added from the keyboard while the first one, a 12000 x 12000 PNG, is still
// decoding. Several waits below check states that hold only during that decoding, so their order
// matters.
TEST_F(ProgramTest, ImagesKeysTypedWhileAScanDecodesActOnceEach)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString scan = folder.filePath("scan.png");
    // The scan's size keeps it decoding for seconds. A smaller scan could finish before the later
    // waits see decoding() true, and the assertion that the gallery still shows it on its way
    // would then fail.
    ASSERT_TRUE(writeScanPng(scan, {QSize(12000, 12000)}));
    const QString photo = folder.filePath("photo.jpg");
    // A 64 x 48 JPEG decodes at once, so the photograph can show in the gallery while the scan is
    // still loading beside it.
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    ASSERT_TRUE(small.save(photo));
    // Counts the Images rows with a given caption, as std::string so it compares with "1". The
    // caption is pasted into the SQL, and only the fixed captions k1 and k2 are passed.
    const auto rows = [this](const char* caption) {
        return readBack(registerFile(), QString("SELECT count(*) FROM Images WHERE Caption = '%1'").arg(caption))
            .toStdString();
    };
    // Looked up afresh on each call as the active modal window, so it returns null once Images
    // closes. Every predicate and act checks it before use.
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
    // The caption k1, Tab to the path box, the scan's full path, then Tab out of the box before
    // the decoding is awaited.
    s.type("k1").key({"Tab"}).type(scan).key({"Tab"});
    // The scan takes seconds to decode: its frame says so at once.
    s.waitUpTo(15000, "the details say the scan is on its way",
               [images] { return images() && images()->decoding() && images()->Imgsel->text() == "Loading picture..."; })
        .act("the scan on its way in the details' frame", [images] {
            ASSERT_NE(images(), nullptr);
            EXPECT_TRUE(images()->decoding());
            EXPECT_EQ(images()->Imgsel->text(), "Loading picture...");
            EXPECT_TRUE(images()->Imgsel->isVisible());
        });
    // Straight on while the scan decodes: Ok, New, the second picture, Ok.
    s.key({"alt+o", "alt+n"}).type("k2").key({"Tab"}).type(photo).key({"Tab", "alt+o"});
    // Waits on the rows stored in the register file rather than on the window, so both Oks must
    // have saved.
    s.waitUpTo(30000, "both pictures saved",
               [this] { return readBack(registerFile(), "SELECT count(*) FROM Images") == "2"; })
        .act("the gallery: the photograph shown, the scan still on its way", [images] {
            ASSERT_NE(images(), nullptr);
            // ASSERT ends this act if the scan finished early, because the two checks of imgpic[0]
            // that follow would then mean nothing.
            ASSERT_TRUE(images()->decoding()) << "the scan decoded before the gallery could show it on its way";
            EXPECT_EQ(images()->imgpic[0]->text(), "Loading picture...");
            EXPECT_TRUE(images()->imgpic[0]->pixmap().isNull());
        })
        .waitUpTo(15000, "the photograph shown beside it",
                  [images] { return images() && !images()->imgpic[1]->pixmap().isNull(); })
        .quiet(500, "anything else the keys might do")
        .act("one row each, as typed", [&] {
            EXPECT_EQ(rows("k1"), "1");
            EXPECT_EQ(rows("k2"), "1");
            // Each path is stored as typed, so it equals the full temporary path written above.
            EXPECT_EQ(readBack(registerFile(), "SELECT Path FROM Images WHERE Caption = 'k1'"), scan);
            EXPECT_EQ(readBack(registerFile(), "SELECT Path FROM Images WHERE Caption = 'k2'"), photo);
            ASSERT_NE(images(), nullptr) << "Images closed";
            EXPECT_FALSE(images()->frImgDets->isVisible()) << "the gallery shows after the second Ok";
            EXPECT_EQ(ProgramTest::modalShown(), "Images") << "no message came";
        })
        .waitUpTo(60000, "the scan decoded and shown",
                  [images] { return images() && !images()->decoding() && !images()->imgpic[0]->pixmap().isNull(); })
        .act("the scan shown in its frame", [images] {
            ASSERT_NE(images(), nullptr);
            const QLabel* scanBox = images()->imgpic[0];
            EXPECT_FALSE(images()->decoding());
            EXPECT_FALSE(scanBox->pixmap().isNull());
            EXPECT_TRUE(scanBox->text().isEmpty()) << scanBox->text().toStdString();
        })
        .key({"alt+b"})
        .waitFor("Images closed", [this] { return !QApplication::activeModalWidget() && isActive(w.get()); });
    // Opened again, the gallery decodes the scan anew; closed at once, the
    // window goes and its decoding stops with it: the scan is never shown.
    auto scanShown = std::make_shared<bool>(false);
    // scanShown lives in a shared_ptr so the wait's predicate, run on every poll, can note whether
    // imgpic[0] ever got a pixmap before the window went. The act afterwards reads that note.
    s.key({"alt+i"})
        .waitFor("Images again, decoding the scan",
                 [images] { return images() && isActive(images()) && images()->decoding(); })
        .act("the gallery says the scan is on its way",
             [images] { EXPECT_EQ(images()->imgpic[0]->text(), "Loading picture..."); })
        .key({"alt+b"})
        .waitUpTo(15000, "Images closed",
                  [images, scanShown] {
                      *scanShown = *scanShown || (images() && !images()->imgpic[0]->pixmap().isNull());
                      // The OR into scanShown runs before the return, so a pixmap seen on any poll
                      // is kept, even after later polls find no window.
                      return !QApplication::activeModalWidget();
                  })
        .act("closed, its decoding stopped", [scanShown] {
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window did not close";
            EXPECT_FALSE(*scanShown) << "the window waited for the decoding";
            // No job left running shows that the decoding ended with the window.
            EXPECT_FALSE(ui::jobsRunning());
        });
    // run returns false when a step failed, and the read-back is then skipped.
    if (!s.run(180000))
        return;
    // Opening Images the second time added no row.
    EXPECT_EQ(readBack(registerFile(), "SELECT count(*) FROM Images"), "2");
}

}  // namespace vantor::test
