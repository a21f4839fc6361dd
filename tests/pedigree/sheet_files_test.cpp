#include "pedigree/PedigreeSheet.h"
#include "pedigree_fixture.h"
#include "platform/os/RegularFile.h"
#include "platform/print/RecordingSurface.h"
#include "support/SpecialFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace vantor::test {
namespace {

using namespace pedigree;
using print::RecordingSurface;

class SheetFilesTest : public PedigreeTest {
protected:
    RecordingSurface surface;
};

// A pipe, a device, a folder or an oversized file set as the sheet's
// watermark or logo is never read: the sheet prints at once without it,
// and a link to a real picture prints the picture.
TEST_F(SheetFilesTest, SpecialFilesAsWatermarkOrLogoLeaveThePictureOff)
{
    QTemporaryDir dir;
    const QString named = dir.filePath("named.png");
    PedigreeTree ped;
    for (const bool logo : {false, true}) {
        for (const auto& special : specialFiles(os::MaxPictureBytes + 1)) {
            SCOPED_TRACE(std::string(logo ? "logo: " : "watermark: ") + special.what);
            removeSpecial(named);
            special.make(named);
            SheetSetup s = Sheet_Setup_From_Settings(QString());
            (logo ? s.logoPath : s.watermarkPath) = named;
            s.watermarkStretch = "1";
            surface.clear();
            Watchdog watchdog(special.what);
            PedigreeSheet(surface, s, ped).Print_Pedigree_Outline();
            EXPECT_TRUE(surface.ops(RecordingSurface::Kind::Picture).empty());
            EXPECT_FALSE(surface.ops(RecordingSurface::Kind::Text).empty()) << "the sheet goes on";
        }
        removeSpecial(named);
        ASSERT_TRUE(QImage(96, 48, QImage::Format_RGB32).save(dir.filePath("real.png")));
        ASSERT_TRUE(QFile::link(dir.filePath("real.png"), named));
        SheetSetup s = Sheet_Setup_From_Settings(QString());
        (logo ? s.logoPath : s.watermarkPath) = named;
        s.watermarkStretch = "1";
        surface.clear();
        PedigreeSheet(surface, s, ped).Print_Pedigree_Outline();
        EXPECT_EQ(surface.ops(RecordingSurface::Kind::Picture).size(), 1u);
        removeSpecial(dir.filePath("real.png"));
    }
}

}  // namespace
}  // namespace vantor::test
