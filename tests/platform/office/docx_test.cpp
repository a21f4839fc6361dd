#include "DocxFixture.h"

#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/os/Folders.h"
#include "platform/os/RegularFile.h"
#include "support/CameraPhoto.h"
#include "support/SpecialFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::test;
using office::BoxSize;
using office::DocxDocument;

namespace {

struct DocxFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("template.docx");
    DocxDocument doc;

    void SetUp() override
    {
        // The stud name placeholder split over three runs (one bold), a
        // table, then a text box, an AutoShape and a picture box.
        const QString body =
            paragraph(run("Stud: ") + run("Header.", true) + run("Stud") + run("Name end")) +
            "<w:tbl><w:tr><w:tc>" + paragraph(run("Gen1.Id2 Gen1.Id")) + "</w:tc><w:tc>" +
            paragraph(run("Gen1.Name")) + "</w:tc></w:tr></w:tbl>" +
            paragraph(textBox("Gen1.Name and Gen2.Name", 200, 40) + textBox("Gen3.Name", 80, 20, false) +
                      textBox("Gen0.Image", 100, 100) + textBox("Gen1.Image", 100, 100));
        ASSERT_TRUE(writeDocx(path, body));
        QString error;
        ASSERT_TRUE(doc.open(path, &error)) << error.toStdString();
    }

    int occurrences(const QString& file, const QString& text)
    {
        office::ZipPackage zip;
        EXPECT_TRUE(zip.load(file));
        return int(QString::fromUtf8(zip.entry("word/document.xml")).count(text));
    }
};

}  // namespace

TEST_F(DocxFixture, ReplacesAcrossRunsInBodyThenTextBoxesOneOccurrenceAtATime)
{
    EXPECT_EQ(doc.shapeTexts(), (QStringList{"Gen1.Name and Gen2.Name", "Gen3.Name", "Gen0.Image", "Gen1.Image"}));
    EXPECT_TRUE(doc.replace("header.studname", "Hillside <Stud> & Co"));
    EXPECT_EQ(doc.paragraphs().first(), "Stud: Hillside <Stud> & Co end");

    // Whole tokens: "Gen1.Id" is the second token, not the front of Gen1.Id2.
    EXPECT_TRUE(doc.replace("Gen1.Id", "R12"));
    EXPECT_EQ(doc.paragraphs()[1], "Gen1.Id2 R12");
    EXPECT_FALSE(doc.replace("Gen1.Id", "again"));

    // The body first, then the first text box holding it; then nothing.
    EXPECT_TRUE(doc.replace("Gen1.Name", "Sire"));
    EXPECT_EQ(doc.paragraphs()[2], "Sire");
    EXPECT_TRUE(doc.replace("Gen1.Name", "Dam"));
    EXPECT_EQ(doc.shapeTexts()[0], "Dam and Gen2.Name");
    EXPECT_FALSE(doc.replace("Gen1.Name", "Third"));

    // Text in an AutoShape is found but never replaced.
    EXPECT_TRUE(doc.find("Gen3.Name"));
    EXPECT_FALSE(doc.replace("Gen3.Name", "x"));
    EXPECT_FALSE(doc.find(".Colour"));
    EXPECT_TRUE(doc.find(".Name"));

    // Saved and read again: both copies of the box carry the value, the
    // markup-like value is text, and the template is as it was.
    const QString merged = dir.filePath("merged.docx");
    ASSERT_TRUE(doc.save(merged));
    EXPECT_EQ(occurrences(merged, "Dam and Gen2.Name"), 2);
    EXPECT_EQ(occurrences(merged, "Hillside &lt;Stud&gt; &amp; Co"), 1);
    EXPECT_EQ(occurrences(path, "Header."), 1);
    DocxDocument again;
    ASSERT_TRUE(again.open(merged));
    EXPECT_EQ(again.paragraphs().first(), "Stud: Hillside <Stud> & Co end");
}

// `doc` saved as `path` and opened again as a package; false when either failed.
static bool savedPackage(DocxDocument& doc, const QString& path, office::ZipPackage& zip)
{
    return doc.save(path) && zip.load(path);
}

TEST_F(DocxFixture, PicturesSizeTheirBoxByTheRatioRule)
{
    struct Case {
        int w, h;
        BoxSize box;
    } cases[] = {{400, 200, {100, 50}}, {50, 20, {50, 20}}, {100, 300, {100.0 / 3, 100}}};
    for (const Case& c : cases) {
        const BoxSize fitted = office::fitPicture(BoxSize{double(c.w), double(c.h)}, BoxSize{100, 100});
        EXPECT_DOUBLE_EQ(fitted.width, c.box.width) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(fitted.height, c.box.height) << c.w << "x" << c.h;
    }

    const QString big = dir.filePath("big.png"), small = dir.filePath("small.png");
    ASSERT_TRUE(writePicture(big, 400, 200));
    ASSERT_TRUE(writePicture(small, 50, 20));
    EXPECT_EQ(doc.image("Gen0.Image", big), DocxDocument::ImageResult::Placed);
    EXPECT_EQ(doc.image("GEN1.IMAGE", small), DocxDocument::ImageResult::Placed);
    EXPECT_EQ(doc.pictureCount(), 4);  // each box's two copies
    ASSERT_EQ(doc.shapeTexts().size(), 4);
    EXPECT_EQ(doc.shapeSize(2)->width, 100);
    EXPECT_EQ(doc.shapeSize(2)->height, 50);
    EXPECT_EQ(doc.shapeSize(3)->width, 50);
    EXPECT_EQ(doc.shapeSize(3)->height, 20);
    // The placeholder text gave way to the picture: no box is left to fill.
    EXPECT_EQ(doc.image("Gen0.Image", big), DocxDocument::ImageResult::NoBox);

    office::ZipPackage zip;
    ASSERT_TRUE(savedPackage(doc, dir.filePath("pictures.docx"), zip));
    EXPECT_TRUE(zip.contains("word/media/vantor_image1.png"));
    EXPECT_TRUE(QString::fromUtf8(zip.entry("word/_rels/document.xml.rels")).contains("media/vantor_image2.png"));
    EXPECT_TRUE(QString::fromUtf8(zip.entry("[Content_Types].xml")).contains("Extension=\"png\""));
}

// A camera's photograph of 45 million pixels goes into its 100-point box
// written anew at what the box needs (300 dots to the inch: 417 pixels
// wide), not as its own bytes; a picture no larger than that goes in as it is.
TEST_F(DocxFixture, ACameraPhotographGoesInAtTheSizeItsBoxNeeds)
{
    const QString photo = dir.filePath("DSC_0001.JPG");
    ASSERT_TRUE(writeCameraJpeg(photo, QSize(8192, 5464)));
    const QString small = dir.filePath("small.jpg");
    ASSERT_TRUE(writeCameraJpeg(small, QSize(300, 200)));
    ASSERT_EQ(office::pictureSize(photo)->width, 6144) << "8192 pixels at 96 dots per inch";
    EXPECT_EQ(doc.image("Gen0.Image", photo), DocxDocument::ImageResult::Placed);
    EXPECT_EQ(doc.image("Gen1.Image", small), DocxDocument::ImageResult::Placed);
    EXPECT_EQ(doc.shapeSize(2)->width, 100);
    EXPECT_EQ(doc.shapeSize(2)->height, 67);
    office::ZipPackage zip;
    ASSERT_TRUE(savedPackage(doc, dir.filePath("photo.docx"), zip));
    EXPECT_EQ(QImage::fromData(zip.entry("word/media/vantor_image1.jpeg"), "JPEG").size(), QSize(417, 278));
    QFile original(small);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(zip.entry("word/media/vantor_image2.jpeg"), original.readAll());
}

// A photograph taken with the camera held upright (Exif orientation 6)
// goes in standing: its box portrait, its pixels turned (written anew, as
// a program reading the document may not turn it).
TEST_F(DocxFixture, AnUprightPhotographGoesInStanding)
{
    const QString photo = dir.filePath("upright.jpg");
    ASSERT_TRUE(writeCameraJpeg(photo, QSize(300, 200), Density::NoJfif, 96, 6));
    ASSERT_EQ(office::pictureSize(photo)->width, 150) << "200 pixels at 96 dots per inch";
    EXPECT_EQ(doc.image("Gen0.Image", photo), DocxDocument::ImageResult::Placed);
    EXPECT_EQ(doc.shapeSize(2)->width, 67);
    EXPECT_EQ(doc.shapeSize(2)->height, 100);
    office::ZipPackage zip;
    ASSERT_TRUE(savedPackage(doc, dir.filePath("upright.docx"), zip));
    const QImage placed = QImage::fromData(zip.entry("word/media/vantor_image1.jpeg"), "JPEG");
    ASSERT_EQ(placed.size(), QSize(200, 300));
    EXPECT_GT(placed.pixelColor(100, 50).red(), 150) << "the sensor's left half on top";
    EXPECT_GT(placed.pixelColor(100, 250).blue(), 150);
}

TEST_F(DocxFixture, UnreadablePictureDeletesItsBoxAndMissingBoxPlacesNothing)
{
    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_EQ(doc.image("Gen5.Image", broken), DocxDocument::ImageResult::NoBox);
    EXPECT_EQ(doc.image("Gen0.Image", broken), DocxDocument::ImageResult::Unreadable);
    EXPECT_EQ(doc.shapeTexts(), (QStringList{"Gen1.Name and Gen2.Name", "Gen3.Name", "Gen1.Image"}));
    EXPECT_EQ(doc.pictureCount(), 0);
}

// A pipe, a device or a folder named as a template or as a picture is
// refused at once; the template named by a link to a sound document opens.
TEST_F(DocxFixture, SpecialFilesAreRefusedAsTemplatesAndAsPictures)
{
    const QString named = dir.filePath("named.docx");
    for (const auto& special : specialFiles(office::ZipLimits{}.maxFile + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(named);
        special.make(named);
        Watchdog watchdog(special.what);
        DocxDocument other;
        QString error;
        EXPECT_FALSE(other.open(named, &error));
        EXPECT_FALSE(other.isOpen());
        EXPECT_TRUE(error.startsWith("The file \"" + named + "\" ")) << error.toStdString();
        const bool tooLarge = QString(special.what).contains("over the limit");
        EXPECT_TRUE(tooLarge ? error.endsWith("is too large.") : error.contains("cannot be read: it is "))
            << error.toStdString();
    }
    removeSpecial(named);
    ASSERT_TRUE(QFile::link(path, named));
    DocxDocument linked;
    EXPECT_TRUE(linked.open(named));

    // As pictures: each deletes the box it was meant for, as an unreadable
    // picture does.
    const QString picture = dir.filePath("named.png");
    for (const auto& special : specialFiles(os::MaxPictureBytes + 1)) {
        SCOPED_TRACE(special.what);
        removeSpecial(picture);
        special.make(picture);
        ASSERT_TRUE(writeDocx(path, paragraph(textBox("Gen0.Image", 100, 100) + textBox("Gen1.Name", 50, 50))));
        ASSERT_TRUE(doc.open(path));
        Watchdog watchdog(special.what);
        EXPECT_EQ(doc.image("Gen0.Image", picture), DocxDocument::ImageResult::Unreadable);
        EXPECT_EQ(doc.shapeTexts(), QStringList{"Gen1.Name"});
        EXPECT_EQ(doc.pictureCount(), 0);
        EXPECT_FALSE(office::pictureSize(picture));
    }
    EXPECT_FALSE(office::pictureSize("/dev/zero"));
}

TEST(DocxOpen, RefusesWhatIsNotAWordDocument)
{
    QTemporaryDir dir;
    office::ZipPackage zip;
    zip.setEntry("xl/workbook.xml", "<workbook/>");
    ASSERT_TRUE(zip.save(dir.filePath("book.docx")));
    DocxDocument doc;
    QString error;
    EXPECT_FALSE(doc.open(dir.filePath("book.docx"), &error));
    EXPECT_TRUE(error.contains("not a Word document"));
    EXPECT_FALSE(doc.isOpen());
    EXPECT_FALSE(doc.replace("x", "y"));
}

TEST_F(DocxFixture, LibreOfficeReadsTheMergedDocument)
{
    if (!office::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice is not installed";
    os::setTempFolder(dir.filePath("tmp"));
    ASSERT_TRUE(doc.replace("Header.StudName", "Hillside Stud"));
    ASSERT_TRUE(doc.replace("Gen2.Name", "Granddam"));
    const QString merged = dir.filePath("merged.docx");
    ASSERT_TRUE(doc.save(merged));
    QString error;
    const QString text = dir.filePath("merged.txt");
    ASSERT_TRUE(office::LibreOffice::convert(merged, "txt", text, &error)) << error.toStdString();
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(content.contains("Stud: Hillside Stud end")) << content.toStdString();
    const QString pdf = dir.filePath("merged.pdf");
    ASSERT_TRUE(office::LibreOffice::convert(merged, "pdf", pdf, &error)) << error.toStdString();
    EXPECT_TRUE(QFile(pdf).size() > 1000);
    os::setTempFolder(QString());
}
