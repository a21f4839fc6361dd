// Each printout kind written to a PDF file and read back with pdftotext.
// With VANTOR_PDF_DIR set the files are kept there to be looked at.

#include "output/DetailsPrint.h"
#include "output/Labels.h"
#include "output/Reports.h"
#include "pedigree/PedigreeSheet.h"
#include "output_fixture.h"
#include "platform/print/QtPrintSurface.h"
#include "support/CameraPhoto.h"
#include "support/JobEnd.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vantor::output {
namespace {

// Runs each printout against a real PDF surface and reads the text back with the external
// pdftotext tool. The recording printer from the base fixture stays installed, and each printout
// here is handed its own PDF surface.
class PdfOutputTest : public test::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // findExecutable gives an empty string when the tool is not on the path, and the test then
        // skips rather than fails.
        pdftotext = QStandardPaths::findExecutable("pdftotext");
        const QString keep = qEnvironmentVariable("VANTOR_PDF_DIR");
        // With the variable unset, the files go in the temporary folder, which is removed with the
        // fixture. With it set, they stay there for a look afterwards.
        folder = keep.isEmpty() ? tmp.path() : keep;
        QDir().mkpath(folder);
    }
    QString textOf(const QString& pdf)
    {
        QProcess p;
        // -layout keeps each printed line's words on one text line, and "-" sends the text to
        // standard output rather than to a file.
        p.start(pdftotext, {"-layout", pdf, "-"});
        // Waits at most 20 seconds, and whatever output came by then is what the checks see, so a
        // slow tool shows up as missing text.
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QTemporaryDir tmp;
    QString folder, pdftotext;
};

TEST_F(PdfOutputTest, EveryPrintoutKindReadsBackFromItsPdf)
{
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    app().PointsOn = true;
    app().PointsName = "Stars";
    // Sire and dam are added first because Rex's record refers to their numbers.
    const long sire = addAnimal({{"Name", "Hillside Samson"}, {"Sex", "Buck"}});
    const long dam = addAnimal({{"Name", "Hillside Daisy"}, {"Sex", "Doe"}});
    const long rex = addAnimal({{"Name", "Hillside Rex"}, {"Sex", "Buck"}, {"Type", "Netherland Dwarf"},
                                {"RingNo", "ND 1234"}, {"Colour", "Black Otter"}, {"Sire", qlonglong(sire)},
                                {"Dam", qlonglong(dam)}, {"DOB", "2023-04-05"}, {"Status", "Stud"},
                                {"Breeder", "J. Smith"}, {"GenoType", "aa BB"}, {"Health", "Clear eyes, good coat."},
                                {"Notes", "Quiet temperament."}});
    // One mating with a birth date in 2024, one diary note and one award give the details
    // something to print under Matings, Diary and Awards.
    exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '2024-01-10', '2024-02-10')",
         {qlonglong(rex), qlonglong(dam)});
    exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, '2024-01-10', 'Mated to Hillside Daisy')",
         {qlonglong(rex)});
    exec("INSERT INTO Awards (\"Number\", \"Date\", Venue, Secretary, Judge, Award, NoEntered, NoShown, Comments, Stars, "
         "CCStars) VALUES (?, '2024-03-02', 'Northern Championship Show', 'A. Clerk', 'B. Judge', 'Best of Breed', '40', "
         "'35', 'Excellent type and condition', '3', '2')",
         {qlonglong(rex)});
    app().CurrentStockName = "Hillside Rex";

    const QString details = folder + "/details.pdf";
    auto pdf = print::QtPrintSurface::forPdf(details);
    // All eight flags set asks for every section. endOf hands the printout a completion callback,
    // and its result must be true.
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(*pdf, rex, {true, true, true, true, true, true, true, true}, {}, done); }));
    const QString d = textOf(details);
    // The date of birth and the diary keep four digits of year, while the mating's birth date
    // prints as 10/02/24.
    for (const char* t : {"Hillside Stud", "Netherland Dwarf", "ND 1234", "Hillside Samson", "05/04/2023",
                          "Clear eyes, good coat.", "Matings", "10/02/24", "Diary", "10/01/2024", "Awards",
                          "Best of Breed", "Excellent type and condition", "A. Clerk"})
        EXPECT_TRUE(d.contains(t)) << t << "\n" << d.toStdString();

    const QString labels = folder + "/labels.pdf";
    pdf = print::QtPrintSurface::forPdf(labels);
    LabelRun run;
    run.include.fill(true);
    run.maleColour = Qt::darkBlue;
    // Two animals give two labels, and the dam's label is only checked for her name.
    ASSERT_TRUE(Print_Selected_Labels(*pdf, {rex, dam}, run));
    const QString l = textOf(labels);
    for (const char* t : {"Hillside Rex", "Ring No: ND 1234", "DOB: 05/04/2023", "Sire: Hillside Samson", "Hillside Daisy"})
        EXPECT_TRUE(l.contains(t)) << t << "\n" << l.toStdString();

    const QString report = folder + "/birthdates.pdf";
    pdf = print::QtPrintSurface::forPdf(report);
    // From a year a two-digit year would not name: it keeps its four digits.
    exec("INSERT INTO Matings (Sire, Dam, MatingDate, Birthdate) VALUES (?, ?, '1935-01-10', '1935-02-10')",
         {qlonglong(rex), qlonglong(dam)});
    // The range from 1900 to the end of 2024 takes in both the 2024 mating and the 1935 one.
    ASSERT_TRUE(test::endOf(
        [&](auto done) { Print_Birth_Date_Report(*pdf, QDate(1900, 1, 1), QDate(2024, 12, 31), {}, done); }));
    const QString r = textOf(report);
    // The range's end and the 2024 dates print with two-digit years, while the 1900 start and the
    // 1935 dates keep four.
    for (const char* t : {"Birth Date Report", "From 01/01/1900", "To 31/12/24", "Mated Date", "10/02/24",
                          "10/02/1935", "10/01/1935", "Hillside Daisy", "Hillside Rex"})
        EXPECT_TRUE(r.contains(t)) << t << "\n" << r.toStdString();

    const QString blank = folder + "/blankform.pdf";
    pdf = print::QtPrintSurface::forPdf(blank);
    app().PedigreeTerm = "Pedigree";
    pedigree::Print_Blank_Pedigree_Form(*pdf, 4);
    // The blank form is drawn straight onto the surface, so the document is ended here before the
    // file is read back.
    ASSERT_TRUE(pdf->endDoc());
    EXPECT_TRUE(textOf(blank).contains("Hillside Stud")) << textOf(blank).toStdString();

}

// The default picture, a camera's photograph of 45 million pixels, prints
// in the details at the printout's 60 millimetres high and 300 dots to the
// inch: the PDF holds a picture of 709 pixels' height, not 5464.
TEST_F(PdfOutputTest, ACameraPhotographPrintsAtTheSizeOfItsPlace)
{
    // pdfimages lists the images a PDF holds, and without it the test is skipped.
    const QString pdfimages = QStandardPaths::findExecutable("pdfimages");
    if (pdfimages.isEmpty())
        GTEST_SKIP() << "pdfimages is not installed";
    const QString photo = tmp.filePath("DSC_0001.JPG");
    // The photograph is written at 8192 by 5464 pixels, the size the comment above counts as 45
    // million.
    ASSERT_TRUE(test::writeCameraJpeg(photo, QSize(8192, 5464)));
    const long rex = addAnimal({{"Name", "Hillside Rex"}});
    exec("INSERT INTO Images (\"Number\", imageno, Caption, \"Default\", Path) VALUES (?, 1, 'Show', 1, ?)",
         {qlonglong(rex), photo});
    app().CurrentStockName = "Hillside Rex";
    const QString details = folder + "/photo.pdf";
    auto pdf = print::QtPrintSurface::forPdf(details);
    // Only the last of the eight flags is set, so the picture is the part asked for.
    ASSERT_TRUE(test::endOf([&](auto done) { Print_Stock_Details(*pdf, rex, {false, false, false, false, false, false, false, true}, {}, done); }));
    QProcess p;
    p.start(pdfimages, {"-list", details});
    ASSERT_TRUE(p.waitForFinished(20000));
    // The list has two heading lines and then one line per image, so three lines mean exactly one
    // picture.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << "one picture";
    // In each image line, the fourth and fifth columns are the width and height in pixels.
    const QStringList cols = lines[2].simplified().split(' ');
    // 709 is 60 mm at 300 dots to the inch (60 / 25.4 × 300 ≈ 708.7). The width keeps the
    // photograph's proportion, about one and a half times the height.
    EXPECT_EQ(cols.value(3).toInt(), 1062) << lines[2].toStdString();
    EXPECT_EQ(cols.value(4).toInt(), 709) << lines[2].toStdString();
    // The whole file must stay under 1 << 20 bytes, one mebibyte.
    EXPECT_LT(QFileInfo(details).size(), 1 << 20);
}

}  // namespace
}  // namespace vantor::output
