#include "foundation/AppState.h"
#include "foundation/clslvtoExcel.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/XlsxCells.h"
#include "platform/office/XlsxWriter.h"
#include "platform/os/ByteCopy.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/ui/AppExit.h"
#include "platform/ui/LongJob.h"
#include "support/HangGuard.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedDialogService.h"
#include "support/ScriptedMessageService.h"
#include "support/XlsxReadBack.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <optional>
#include <thread>
#include <utility>

// Texts shown as text when a check fails.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace vantor;
using vantor::test::readXlsx;
using vantor::test::RecordingOpener;
using vantor::test::ScriptedDialogService;

namespace {

// A list as the genetics and search windows show one: some rows shorter
// than the header row.
std::unique_ptr<QStandardItemModel> colourList()
{
    auto m = std::make_unique<QStandardItemModel>(0, 3);
    m->setHorizontalHeaderLabels({"Colour", "Percent", "Genotype"});
    m->appendRow({new QStandardItem("Black"), new QStandardItem("25.0"), new QStandardItem("A- B- C- D- E-")});
    m->appendRow({new QStandardItem("=SUM(A1:A9)"), new QStandardItem("0012")});
    m->appendRow({new QStandardItem("Ruby Eyed White")});
    return m;
}

// Reports a row count no sheet can hold, without holding the rows.
class HugeModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return 1048575; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex&, int) const override { return QStringLiteral("x"); }
};

// A long list whose rows take a while to read (as a large list's do), so
// that the copy is still under way when the window looks at it.
class SlowModel : public QAbstractTableModel {
public:
    explicit SlowModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (i.column() == 0 && i.row() % 1000 == 0)
            QThread::msleep(5);
        return QStringLiteral("r%1c%2").arg(i.row()).arg(i.column());
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("H%1").arg(section)) : QVariant();
    }

private:
    int rows_;
};

struct ExportFixture : ::testing::Test {
    QTemporaryDir dir;
    // The record of unfinished targets, kept as the program keeps it.
    QString record() const { return dir.filePath(".unfinished-targets"); }
    void SetUp() override
    {
        os::setTempFolder(dir.filePath("tmp"));
        os::setUnfinishedTargetsRecord(record());
    }
    void TearDown() override
    {
        os::setUnfinishedTargetsRecord(QString());
        os::setByteCopyHook({});
        os::setByteCopyPieceCap(0);
        os::setTempFolder(QString());
    }
};

// Every file in the private folder, hidden ones too.
QStringList exportsLeftNow()
{
    return QDir(os::privateTempFolder(QStringLiteral("Exports"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The copy started, and its end waited for with the event loop running
// (as the window's would): how it ended.
ExcelResult copyToExcel(clslvtoExcel& x, QWidget* parent = nullptr, std::function<void(int)> progress = {})
{
    std::optional<ExcelResult> result;
    x.CreateExcel(parent, std::move(progress), [&result](const ExcelResult& r) { result = r; });
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 60000)) {
        ADD_FAILURE() << "the copy did not end";
        return {};
    }
    return *result;
}

}  // namespace

TEST_F(ExportFixture, TitleHeaderAndRowsLaidOutAsText)
{
    const auto model = colourList();
    const QString path = dir.filePath("list.xlsx");
    QString error;
    ASSERT_TRUE(writeListWorkbook(path, "Colours for the mating", *model, &error)) << error.toStdString();
    const auto sheet = readXlsx(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();

    EXPECT_EQ(sheet.text("A1"), "Colours for the mating");
    EXPECT_TRUE(sheet.cells["A1"].bold);
    EXPECT_EQ(sheet.cells["A1"].fontSize, 14);
    EXPECT_FALSE(sheet.cells.contains("A2"));
    for (const auto& [addr, text] : {std::pair{"A3", "Colour"}, {"B3", "Percent"}, {"C3", "Genotype"}}) {
        const auto cell = sheet.cells.value(addr);
        EXPECT_EQ(cell.text, text) << addr;
        EXPECT_TRUE(cell.bold) << addr;
        EXPECT_EQ(cell.fillPattern, "solid") << addr;
        EXPECT_EQ(cell.fillRgb, "FFC8C8C8") << addr;
    }
    EXPECT_EQ(sheet.text("A4"), "Black");
    EXPECT_EQ(sheet.text("C4"), "A- B- C- D- E-");
    // A formula-like name and a number-like text stay text, as shown.
    EXPECT_EQ(sheet.text("A5"), "=SUM(A1:A9)");
    EXPECT_TRUE(sheet.cells["A5"].isString);
    EXPECT_EQ(sheet.text("B5"), "0012");
    EXPECT_TRUE(sheet.cells["B5"].isString);
    EXPECT_FALSE(sheet.cells["A4"].bold);
    // Short rows leave their cells empty.
    EXPECT_FALSE(sheet.cells.contains("C5"));
    EXPECT_EQ(sheet.text("A6"), "Ruby Eyed White");
    EXPECT_FALSE(sheet.cells.contains("B6"));
    EXPECT_EQ(sheet.rowCount(), 6);
    // Columns fitted to their longest text; column A takes in the title.
    EXPECT_GT(sheet.columnWidths.value(1), sheet.columnWidths.value(2));
    EXPECT_GT(sheet.columnWidths.value(3), double(QString("A- B- C- D- E-").size()));
}

// A breeder's list: names and ear tags are texts whatever they look like,
// the date of birth a date, the weight a number, the share a percentage;
// the last column says nothing, so each cell is read on its own.
void writeBreedersList(const QString& path)
{
    app().DateFormat = "dd/MM/yyyy";
    struct Reset {
        ~Reset() { app().DateFormat.clear(); }
    } reset;
    using K = office::XlsxColumnKind;
    QStandardItemModel model(0, 6);
    const std::pair<const char*, std::optional<K>> columns[] = {{"Name", K::Text},      {"Ear Tag", K::Text},
                                                                {"DOB", K::Date},       {"Weight", K::Number},
                                                                {"Share", K::Percent},  {"Notes", std::nullopt}};
    for (int c = 0; c < 6; ++c) {
        auto* h = new QStandardItem(columns[c].first);
        if (columns[c].second)
            h->setData(int(*columns[c].second), office::XlsxColumnKindRole);
        model.setHorizontalHeaderItem(c, h);
    }
    auto row = [&model](QStringList texts) {
        QList<QStandardItem*> items;
        for (const QString& t : texts)
            items << new QStandardItem(t);
        model.appendRow(items);
    };
    row({"=Bramble", "007", "09/10/2024", "2.75", "55.40%", "12"});
    row({"-5", "0012", "", "3", "12.50%", "+5"});
    row({"@Home", "12345", "Unknown", "n/a", "100.00%", "01/02/2003"});
    row({"+Clover", "-1", "29/02/2024", "-0.5", "0.00%", "1,5"});
    QString error;
    ASSERT_TRUE(writeListWorkbook(path, "Litter", model, &error)) << error.toStdString();
}

TEST_F(ExportFixture, DatesNumbersAndPercentagesBecomeCellsOfTheirKindAndTheRestStaysText)
{
    const QString path = dir.filePath("typed.xlsx");
    writeBreedersList(path);
    const auto sheet = readXlsx(path);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();

    struct Want {
        const char* address;
        bool text;
        const char* value;  // the text, or the stored number
        const char* format;
    };
    const Want wants[] = {
        {"A4", true, "=Bramble", "General"}, {"B4", true, "007", "General"},   {"C4", false, "45574", "dd/mm/yyyy"},
        {"D4", false, "2.75", "0.00"},       {"E4", false, "0.554", "0.00%"},  {"F4", false, "12", "0"},
        {"A5", true, "-5", "General"},       {"B5", true, "0012", "General"},  {"D5", false, "3", "0"},
        {"E5", false, "0.125", "0.00%"},     {"F5", true, "+5", "General"},    {"A6", true, "@Home", "General"},
        {"B6", true, "12345", "General"},    {"C6", true, "Unknown", "General"}, {"D6", true, "n/a", "General"},
        {"E6", false, "1", "0.00%"},         {"F6", false, "37653", "dd/mm/yyyy"}, {"A7", true, "+Clover", "General"},
        {"B7", true, "-1", "General"},       {"C7", false, "45351", "dd/mm/yyyy"}, {"D7", false, "-0.5", "0.0"},
        {"E7", false, "0", "0.00%"},         {"F7", true, "1,5", "General"},
    };
    for (const Want& w : wants) {
        const auto cell = sheet.cells.value(w.address);
        EXPECT_EQ(cell.isString, w.text) << w.address;
        EXPECT_FALSE(cell.isFormula) << w.address;
        EXPECT_EQ(cell.text, w.value) << w.address;
        EXPECT_EQ(cell.numberFormat, w.format) << w.address;
    }
    EXPECT_FALSE(sheet.cells.contains("C5"));
    // The heading and the column headers stay texts.
    EXPECT_TRUE(sheet.cells["A1"].isString);
    EXPECT_TRUE(sheet.cells["C3"].isString);

}

// The tests named LocaleRoundTrip run once more under de_DE.UTF-8, a
// comma-decimal locale, in a ctest entry of their own: there the process
// really formats numbers with a comma.
bool inCommaLocaleRun()
{
    return qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE"));
}

void expectTheRunsLocale()
{
    if (inCommaLocaleRun()) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the comma-decimal run is not in a comma locale";
    }
}

// Every cell of the breeder's list as openpyxl reads it (it refuses a
// workbook with a number it cannot read anywhere in it: a width, a margin,
// a value), with the sheet's widths and margins.
TEST_F(ExportFixture, WorkbookLocaleRoundTripOpenpyxlReadsEveryCellAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(expectTheRunsLocale());
    ASSERT_TRUE(test::openpyxlReads()) << "python3 with openpyxl is not installed (build.sh installs it)";
    const QString path = dir.filePath("typed.xlsx");
    writeBreedersList(path);
    const auto book = test::readXlsxWithOpenpyxl(path);
    ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();

    struct Want {
        const char* address;
        const char* type;  // s text, n number, d date
        const char* value;
        const char* format;
    };
    const Want wants[] = {
        {"A1", "s", "Litter", "General"},     {"A3", "s", "Name", "General"},     {"B3", "s", "Ear Tag", "General"},
        {"C3", "s", "DOB", "General"},        {"D3", "s", "Weight", "General"},   {"E3", "s", "Share", "General"},
        {"F3", "s", "Notes", "General"},      {"A4", "s", "=Bramble", "General"}, {"B4", "s", "007", "General"},
        {"C4", "d", "2024-10-09", "dd/mm/yyyy"}, {"D4", "n", "2.75", "0.00"},     {"E4", "n", "0.554", "0.00%"},
        {"F4", "n", "12", "0"},               {"A5", "s", "-5", "General"},       {"B5", "s", "0012", "General"},
        {"D5", "n", "3", "0"},                {"E5", "n", "0.125", "0.00%"},      {"F5", "s", "+5", "General"},
        {"A6", "s", "@Home", "General"},      {"B6", "s", "12345", "General"},    {"C6", "s", "Unknown", "General"},
        {"D6", "s", "n/a", "General"},        {"E6", "n", "1", "0.00%"},          {"F6", "d", "2003-02-01", "dd/mm/yyyy"},
        {"A7", "s", "+Clover", "General"},    {"B7", "s", "-1", "General"},       {"C7", "d", "2024-02-29", "dd/mm/yyyy"},
        {"D7", "n", "-0.5", "0.0"},           {"E7", "n", "0", "0.00%"},          {"F7", "s", "1,5", "General"},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.address);
        ASSERT_TRUE(book.cells.contains(w.address));
        const auto cell = book.cells.value(w.address);
        EXPECT_EQ(cell.type, w.type);
        EXPECT_EQ(cell.value, w.value);
        EXPECT_EQ(cell.numberFormat, w.format);
    }
    EXPECT_EQ(book.cells.size(), int(std::size(wants))) << "cells nobody wrote";
    // Every column sized, with the fractions the widths have; the page's
    // margins as the library sets them.
    for (const char* column : {"A", "B", "C", "D", "E", "F"})
        EXPECT_GT(book.columnWidths.value(column), 1.5) << column;
    EXPECT_EQ(book.margins, (QList<double>{0.7, 0.7, 0.75, 0.75, 0.3, 0.3}));
}

// The same list as a spreadsheet program reads it back: each cell's type,
// value and the text it shows (numbers shown with the run's decimal sign).
TEST_F(ExportFixture, WorkbookLocaleRoundTripASpreadsheetProgramReadsTheDatesNumbersAndPercentagesAsSuch)
{
    ASSERT_NO_FATAL_FAILURE(expectTheRunsLocale());
    if (!test::libreOfficeReads())
        GTEST_SKIP() << "LibreOffice with its spreadsheet part is not installed";
    const QString path = dir.filePath("typed.xlsx");
    writeBreedersList(path);
    const auto office = test::readXlsxWithLibreOffice(path);
    ASSERT_TRUE(office.error.isEmpty()) << office.error.toStdString();
    struct Seen {
        const char* address;
        const char* type;
        const char* value;
        const char* shown;
    };
    const Seen seen[] = {
        {"A4", "string", "", "=Bramble"},    {"B4", "string", "", "007"},          {"C4", "date", "2024-10-09", "09/10/2024"},
        {"D4", "float", "2.75", "2.75"},     {"E4", "percentage", "0.554", "55.40%"}, {"F4", "float", "12", "12"},
        {"A5", "string", "", "-5"},          {"B5", "string", "", "0012"},         {"F5", "string", "", "+5"},
        {"E5", "percentage", "0.125", "12.50%"}, {"E6", "percentage", "1", "100.00%"}, {"E7", "percentage", "0", "0.00%"},
        {"A6", "string", "", "@Home"},       {"B6", "string", "", "12345"},        {"F6", "date", "2003-02-01", "01/02/2003"},
        {"B7", "string", "", "-1"},          {"D7", "float", "-0.5", "-0.5"},      {"F7", "string", "", "1,5"},
    };
    for (const Seen& w : seen) {
        ASSERT_TRUE(office.cells.contains(w.address)) << w.address;
        const auto cell = office.cells.value(w.address);
        EXPECT_EQ(cell.type, w.type) << w.address;
        if (*w.value) {
            EXPECT_EQ(cell.value, w.value) << w.address;
        }
        QString shown = QString::fromUtf8(w.shown);
        // Shown as the run's locale shows them: its decimal sign, and its
        // date separator for the "/" of a date format.
        if (inCommaLocaleRun() && (cell.type == "float" || cell.type == "percentage"))
            shown.replace('.', ',');
        if (inCommaLocaleRun() && cell.type == "date")
            shown.replace('/', '.');
        EXPECT_EQ(cell.shown, shown) << w.address;
    }
}

// Days before 1 March 1900, where the spreadsheet programs count a serial
// number differently, and a percentage as the lists show it in the run's
// locale ("6,25%" with a decimal comma): both readers see the same day and
// the same share.
void writeEarlyDates(const QString& path)
{
    app().DateFormat = "dd/MM/yyyy";
    struct Reset {
        ~Reset() { app().DateFormat.clear(); }
    } reset;
    using K = office::XlsxColumnKind;
    QStandardItemModel model(0, 2);
    const std::pair<const char*, K> columns[] = {{"DOB", K::Date}, {"Share", K::Percent}};
    for (int c = 0; c < 2; ++c) {
        auto* h = new QStandardItem(columns[c].first);
        h->setData(int(columns[c].second), office::XlsxColumnKindRole);
        model.setHorizontalHeaderItem(c, h);
    }
    const QString regional = QLocale().decimalPoint();
    for (const auto& [dob, share] : {std::pair{"01/01/1900", "6.25%"}, {"28/02/1900", "0.97%"},
                                     {"01/03/1900", "100.00%"}, {"31/12/1899", "0.00%"}})
        model.appendRow({new QStandardItem(dob), new QStandardItem(QString(share).replace(".", regional))});
    QString error;
    ASSERT_TRUE(writeListWorkbook(path, QString(), model, &error)) << error.toStdString();
}

TEST_F(ExportFixture, WorkbookLocaleRoundTripDaysBefore1March1900AndRegionalPercentagesReadAlikeEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(expectTheRunsLocale());
    ASSERT_TRUE(test::openpyxlReads()) << "python3 with openpyxl is not installed (build.sh installs it)";
    const QString path = dir.filePath("early.xlsx");
    writeEarlyDates(path);
    struct Want {
        const char* address;
        const char* text;    // a text cell's text; nullptr for a date or number
        const char* value;   // the date or the share
        const char* shown;   // as the spreadsheet program shows it (in en_GB)
    };
    const Want wants[] = {
        {"A2", "01/01/1900", "", "01/01/1900"},  {"B2", nullptr, "0.0625", "6.25%"},
        {"A3", "28/02/1900", "", "28/02/1900"},  {"B3", nullptr, "0.0097", "0.97%"},
        {"A4", nullptr, "1900-03-01", "01/03/1900"}, {"B4", nullptr, "1", "100.00%"},
        {"A5", "31/12/1899", "", "31/12/1899"},  {"B5", nullptr, "0", "0.00%"},
    };
    const auto py = test::readXlsxWithOpenpyxl(path);
    ASSERT_TRUE(py.error.isEmpty()) << py.error.toStdString();
    for (const Want& w : wants) {
        SCOPED_TRACE(w.address);
        const auto cell = py.cells.value(w.address);
        if (w.text) {
            EXPECT_EQ(cell.type, "s");
            EXPECT_EQ(cell.value, w.text);
        } else {
            EXPECT_EQ(cell.type, QString(w.address).startsWith('A') ? "d" : "n");
            EXPECT_EQ(cell.value, w.value);
        }
    }
    if (!test::libreOfficeReads())
        GTEST_SKIP() << "LibreOffice with its spreadsheet part is not installed";
    const auto office = test::readXlsxWithLibreOffice(path);
    ASSERT_TRUE(office.error.isEmpty()) << office.error.toStdString();
    for (const Want& w : wants) {
        SCOPED_TRACE(w.address);
        const auto cell = office.cells.value(w.address);
        QString shown = QString::fromUtf8(w.shown);
        if (w.text) {
            EXPECT_EQ(cell.type, "string");
        } else if (QString(w.address).startsWith('A')) {
            EXPECT_EQ(cell.type, "date");
            EXPECT_EQ(cell.value, w.value);
            if (inCommaLocaleRun())
                shown.replace('/', '.');
        } else {
            EXPECT_EQ(cell.type, "percentage");
            EXPECT_EQ(cell.value, w.value);
            if (inCommaLocaleRun())
                shown.replace('.', ',');
        }
        EXPECT_EQ(cell.shown, shown);
    }
}

TEST_F(ExportFixture, WithoutTitleHeadersStartTheSheetAndEmptyListGivesHeadersOnly)
{
    auto model = colourList();
    const QString path = dir.filePath("plain.xlsx");
    ASSERT_TRUE(writeListWorkbook(path, "", *model));
    auto sheet = readXlsx(path);
    EXPECT_EQ(sheet.text("A1"), "Colour");
    EXPECT_TRUE(sheet.cells["A1"].bold);
    EXPECT_EQ(sheet.text("A2"), "Black");

    model->removeRows(0, model->rowCount());
    ASSERT_TRUE(writeListWorkbook(path, "", *model));
    sheet = readXlsx(path);
    EXPECT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(sheet.text("C1"), "Genotype");
}

TEST_F(ExportFixture, WideListWrittenWholeButOnlyAToZFitted)
{
    QStandardItemModel model(1, 30);
    for (int c = 0; c < 30; ++c) {
        model.setHorizontalHeaderItem(c, new QStandardItem(QString("H%1").arg(c)));
        model.setItem(0, c, new QStandardItem(QString("value %1").arg(c)));
    }
    const QString path = dir.filePath("wide.xlsx");
    ASSERT_TRUE(writeListWorkbook(path, "", model));
    const auto sheet = readXlsx(path);
    EXPECT_EQ(sheet.text("AD2"), "value 29");
    EXPECT_TRUE(sheet.columnWidths.contains(26));
    EXPECT_FALSE(sheet.columnWidths.contains(27));
}

TEST_F(ExportFixture, ListLongerThanASheetIsRefusedAndNothingWritten)
{
    HugeModel model;  // 1,048,575 rows + header fits without a title ...
    const QString path = dir.filePath("huge.xlsx");
    QString error;
    // ... but not with one (3 more rows).
    EXPECT_FALSE(writeListWorkbook(path, "Title", model, &error));
    EXPECT_TRUE(error.contains("more than one worksheet can hold")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportFixture, CreateExcelOpensTheWorkbookFromAPrivateFolder)
{
    RecordingOpener opener(true);
    const auto model = colourList();
    QTableView view;
    view.setModel(model.get());
    clslvtoExcel x;
    EXPECT_TRUE(x.ExcelExists());
    x.Heading("Colour List");
    x.listviewA(&view);
    const ExcelResult r = copyToExcel(x);
    ASSERT_EQ(r.status, ExcelResult::Opened) << r.error.toStdString();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().first(), r.path);
    EXPECT_EQ(opener.mimeTypes().first(), ui::xlsxMimeType);
    const QFileInfo file(r.path);
    EXPECT_EQ(file.absolutePath(), QDir(dir.filePath("tmp/Exports")).absolutePath());
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(readXlsx(r.path).text("A4"), "Black");
}

TEST_F(ExportFixture, WithoutAWorkbookProgramTheUserChoosesWhereToSave)
{
    RecordingOpener opener(false);
    ScriptedDialogService dialogs;
    const auto model = colourList();
    clslvtoExcel x;
    x.Heading("Colour List");
    x.listviewA(model.get());

    const QString target = dir.filePath("saved.xlsx");
    dialogs.chooseFile(target);
    ExcelResult r = copyToExcel(x);
    ASSERT_EQ(r.status, ExcelResult::Saved) << r.error.toStdString();
    EXPECT_EQ(r.path, target);
    EXPECT_EQ(readXlsx(target).text("A1"), "Colour List");
    EXPECT_EQ(dialogs.requests().back().file.defaultSuffix, "xlsx");
    EXPECT_TRUE(dialogs.requests().back().file.overwritePrompt);
    EXPECT_TRUE(opener.opened().isEmpty());

    dialogs.cancel();
    r = copyToExcel(x);
    EXPECT_EQ(r.status, ExcelResult::Cancelled);
    // Nothing left behind in the private folder.
    EXPECT_TRUE(QDir(dir.filePath("tmp/Exports")).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportFixture, NoListIsAFailureWithAMessage)
{
    clslvtoExcel x;
    std::optional<ExcelResult> ended;
    x.CreateExcel(nullptr, {}, [&ended](const ExcelResult& r) { ended = r; });
    ASSERT_TRUE(ended.has_value()) << "told before the call returns";
    const ExcelResult r = *ended;
    EXPECT_EQ(r.status, ExcelResult::Failed);
    test::ScriptedMessageService messages;
    messages.expect(r.error, ui::vbOKOnly | ui::vbCritical, ui::appTitle());
    showExcelFailure(r);
}

TEST_F(ExportFixture, CreateExcelReturnsAtOnceAndWritesOffTheWindowsThreadWithItsProgressWhileTheWindowIsBusy)
{
    RecordingOpener opener(true);
    QWidget window;
    SlowModel model(60000);  // a third of a second or so
    std::vector<int> seen;
    bool busyMeanwhile = true;
    ExcelExport().Heading("Progress");
    ExcelExport().listviewA(&model);
    std::optional<ExcelResult> ended;
    ExcelExport().CreateExcel(
        &window,
        [&](int percent) {
            EXPECT_EQ(QThread::currentThread(), window.thread());
            busyMeanwhile = busyMeanwhile && !window.isEnabled();
            seen.push_back(percent);
        },
        [&](const ExcelResult& r) {
            EXPECT_EQ(QThread::currentThread(), window.thread());
            EXPECT_TRUE(window.isEnabled());
            ended = r;
        });
    // Back before the copy is done, the window busy and Esc its to stop.
    EXPECT_FALSE(ended.has_value());
    EXPECT_FALSE(window.isEnabled());
    EXPECT_TRUE(ui::jobRunningFor(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 60000));
    const ExcelResult r = *ended;
    ASSERT_EQ(r.status, ExcelResult::Opened) << r.error.toStdString();
    EXPECT_TRUE(window.isEnabled());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0);
    EXPECT_LE(seen.back(), 100);
    const auto sheet = readXlsx(r.path);
    EXPECT_EQ(sheet.text("B60003"), "r59999c1");
    EXPECT_EQ(sheet.rowCount(), 60003);
}

// A list still being completed beside the window (a search's reading): the
// copy's job runs from the start, so Esc stops it even then, and its rows
// are read only once the list says it is complete.
TEST_F(ExportFixture, ACopyWaitingForItsListIsAJobFromTheStart)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Esc while the list is read" : "the list completed");
        RecordingOpener opener(true);
        QWidget window;
        auto model = colourList();
        bool complete = false;
        ExcelExport().Heading("Waiting");
        ExcelExport().listviewA(model.get());
        std::optional<ExcelResult> ended;
        ExcelExport().CreateExcel(&window, {}, [&](const ExcelResult& r) { ended = r; }, [&] { return complete; });
        EXPECT_FALSE(window.isEnabled());
        EXPECT_TRUE(ui::jobRunningFor(&window));
        // The last row comes in while the copy waits; the workbook has it.
        QTest::qWait(100);
        EXPECT_FALSE(ended.has_value());
        model->appendRow({new QStandardItem("Last In")});
        if (stop) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &esc);
        } else {
            complete = true;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 20000));
        EXPECT_TRUE(window.isEnabled());
        if (stop) {
            EXPECT_EQ(ended->status, ExcelResult::Cancelled);
            EXPECT_TRUE(opener.opened().isEmpty());
            // Only the workbook handed over before stays.
            EXPECT_EQ(exportsLeftNow().size(), 1) << exportsLeftNow().join(' ').toStdString();
        } else {
            ASSERT_EQ(ended->status, ExcelResult::Opened) << ended->error.toStdString();
            EXPECT_EQ(readXlsx(ended->path).text("A7"), "Last In");
        }
    }
}

TEST_F(ExportFixture, EscStopsTheCopyAndLeavesNoFileBehind)
{
    RecordingOpener opener(true);
    QWidget window;
    SlowModel model(1000000);  // some seconds
    ExcelExport().Heading("Stopped");
    ExcelExport().listviewA(&model);
    bool escSent = false;
    const ExcelResult r = copyToExcel(ExcelExport(), &window, [&](int) {
        if (std::exchange(escSent, true))
            return;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &esc);
    });
    EXPECT_EQ(r.status, ExcelResult::Cancelled);
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(exportsLeftNow().isEmpty()) << exportsLeftNow().join(' ').toStdString();
}

// Esc that comes once the workbook is written whole, while the desktop is
// asked for its program (cutting the answer short, as the desktop's query
// does) or once it has answered, throws nothing away: the workbook is
// offered as written.
TEST_F(ExportFixture, AStopAfterTheWorkbookIsWrittenStillOffersIt)
{
    for (const bool cutShort : {true, false}) {
        SCOPED_TRACE(cutShort ? "Esc while the desktop is asked" : "Esc once the desktop answered");
        RecordingOpener opener(true);
        QWidget window;
        window.show();
        // Esc goes to the window (on the windows' thread) while the worker
        // asks, and the answer comes once the stop has reached the job.
        opener.answerWith([&window, cutShort](const std::atomic<bool>* stop) {
            QMetaObject::invokeMethod(
                &window,
                [&window] {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(&window, &esc);
                },
                Qt::QueuedConnection);
            test::waitOnThisThread([&] { return stop && stop->load(); });
            return !(cutShort && stop && stop->load());
        });
        const auto model = colourList();
        ExcelExport().Heading("Colour List");
        ExcelExport().listviewA(model.get());
        const ExcelResult r = copyToExcel(ExcelExport(), &window);
        ASSERT_EQ(opener.asks().size(), 1u);
        ASSERT_EQ(r.status, ExcelResult::Opened) << r.status << " " << r.error.toStdString();
        ASSERT_EQ(opener.opened(), QStringList{r.path});
        EXPECT_EQ(readXlsx(r.path).text("A4"), "Black");
        EXPECT_TRUE(window.isEnabled());
    }
}

// The desktop's answer takes no turn behind another window's LibreOffice
// run: the workbook opens while the conversion is still under way.
TEST_F(ExportFixture, TheWorkbookOpensAtOnceDuringAnotherWindowsConversion)
{
    // The desktop's xdg-mime names a program for workbooks; what is opened
    // is recorded.
    struct RecordingDesktop : ui::DesktopDocumentOpener {
        QStringList opened;
        bool open(const QString& path, const QString&) override
        {
            opened << path;
            return true;
        }
    } desktop;
    ui::DocumentOpener* previous = ui::DocumentOpener::install(&desktop);
    const QByteArray path = qgetenv("PATH");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    qputenv("PATH", QFile::encodeName(dir.filePath("bin")) + ":" + path);
    const auto script = [](const QString& file, const QByteArray& body) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    script(dir.filePath("bin/xdg-mime"), "echo calc.desktop\n");
    // Another window's conversion: LibreOffice running until told to end
    // (or a minute has passed).
    const QString running = dir.filePath("running"), go = dir.filePath("go");
    script(dir.filePath("soffice"), "touch '" + running.toUtf8() + "'\n"
                                    "for i in $(seq 6000); do [ -e '" + go.toUtf8() + "' ] && exit 1; sleep 0.01; done\n");
    office::LibreOffice::setProgram(dir.filePath("soffice"));
    const QString document = dir.filePath("pedigree.docx");
    QFile(document).open(QIODevice::WriteOnly);
    std::atomic<bool> converting{true};
    std::thread conversion([&] {
        office::LibreOffice::convert(document, "pdf", dir.filePath("pedigree.pdf"));
        converting = false;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(running); }, 60000));

    const auto model = colourList();
    QWidget window;
    ExcelExport().Heading("Colour List");
    ExcelExport().listviewA(model.get());
    const ExcelResult r = copyToExcel(ExcelExport(), &window);
    const bool duringTheConversion = converting;
    QFile(go).open(QIODevice::WriteOnly);
    conversion.join();
    office::LibreOffice::setProgram(QString());
    qputenv("PATH", path);
    ui::DocumentOpener::install(previous);
    ASSERT_EQ(r.status, ExcelResult::Opened) << r.error.toStdString();
    EXPECT_EQ(desktop.opened, QStringList{r.path});
    EXPECT_TRUE(duringTheConversion) << "the workbook waited for the conversion's end";
}

namespace {

// A list whose reading calls `atRow` (on the worker) when it reaches row
// `row`: the point where a test stops the copy. `pad` characters more in
// each cell make the workbook's packing as long as a larger list's.
class HookedModel : public QAbstractTableModel {
public:
    HookedModel(int rows, int row, std::function<void()> atRow, int pad = 0)
        : rows_(rows), row_(row), atRow_(std::move(atRow)), pad_(pad)
    {
    }
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (i.row() == row_ && i.column() == 0 && atRow_)
            atRow_();
        const QString text = QStringLiteral("Hillside %1 / %2").arg(i.row()).arg(i.column());
        if (pad_ == 0)
            return text;
        // Varied, so that it packs no tighter than a register's names.
        QString padded = text;
        for (quint32 n = quint32(i.row()) * 2654435761u + quint32(i.column()); padded.size() < text.size() + pad_;
             n = n * 1103515245u + 12345u)
            padded += QChar(u'a' + (n >> 16) % 26);
        return padded;
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("H%1").arg(section)) : QVariant();
    }

private:
    int rows_, row_;
    std::function<void()> atRow_;
    int pad_;
};

}  // namespace

// The copy stopped by Esc, by the close of its window and by the program's
// end, at its start, half way through the rows and while the workbook is
// packed: it comes back as stopped, nothing is opened, and by then nothing of
// it is left: no packing under way, no file, no note in the record of
// unfinished targets. (How soon it comes back is measured by the benchmark
// BM_ListExcelCopyStoppedInPacking.)
TEST_F(ExportFixture, TheCopyStopsAtEveryStepByEveryWayAndLeavesNothing)
{
    enum Way { Esc, Close, End };
    enum Point { Start, Middle, Packing };
    constexpr int rows = 200000;
    for (const Way way : {Esc, Close, End}) {
        for (const Point point : {Start, Middle, Packing}) {
            SCOPED_TRACE(testing::Message() << "way " << way << ", point " << point);
            RecordingOpener opener(true);
            QWidget window;
            window.show();
            // Asks for the stop the way the breeder or the system does, on
            // the windows' thread, and waits there until it is asked.
            std::atomic<bool> asked{false};
            auto stopNow = [&] {
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        if (way == Esc) {
                            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                            QCoreApplication::sendEvent(&window, &esc);
                        } else if (way == Close) {
                            window.close();
                        } else {
                            ui::requestProgramEnd(0);
                        }
                        asked = true;
                    },
                    Qt::QueuedConnection);
                for (int i = 0; i < test::kHangMs && !asked; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            HookedModel model(rows, point == Start ? 0 : rows / 2,
                              point == Packing ? std::function<void()>() : stopNow, point == Packing ? 100 : 0);
            if (point == Packing)
                office::setPackingHook(stopNow);
            ExcelExport().Heading("Stopped");
            ExcelExport().listviewA(&model);
            std::optional<ExcelResult> r;
            int packingsAtEnd = -1;
            QStringList leftAtEnd;
            bool recordAtEnd = true;
            ExcelExport().CreateExcel(&window, {}, [&](const ExcelResult& result) {
                packingsAtEnd = office::packingsUnderWay();
                leftAtEnd = exportsLeftNow();
                recordAtEnd = QFileInfo::exists(record());
                r = result;
            });
            // The program's end hands nothing over: the wait is for the
            // copy's work to return.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return r.has_value() || (way == End && asked && !ui::jobsRunning()); }, 60000));
            if (way == End) {
                // Nothing is handed over: what is left is looked at once the
                // copy's work has returned.
                packingsAtEnd = office::packingsUnderWay();
                leftAtEnd = exportsLeftNow();
                recordAtEnd = QFileInfo::exists(record());
            }
            office::setPackingHook({});
            ASSERT_TRUE(asked);
            if (way == End) {
                EXPECT_FALSE(r.has_value()) << "the copy went on after the end";
            } else {
                EXPECT_EQ(r->status, ExcelResult::Cancelled) << r->error.toStdString();
                EXPECT_TRUE(r->error.isEmpty()) << r->error.toStdString();
            }
            EXPECT_TRUE(opener.opened().isEmpty());
            EXPECT_TRUE(window.isEnabled());
            EXPECT_EQ(packingsAtEnd, 0) << "a packing outlived its copy";
            EXPECT_TRUE(leftAtEnd.isEmpty()) << leftAtEnd.join(' ').toStdString();
            EXPECT_FALSE(recordAtEnd) << "the record still notes the stopped copy's folder";
            // The close put off while the job ran follows it.
            if (way == Close) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, test::kHangMs));
            } else {
                EXPECT_TRUE(window.isVisible());
            }
            EXPECT_TRUE(exportsLeftNow().isEmpty()) << exportsLeftNow().join(' ').toStdString();
            if (way == End)
                ui::resetProgramEnd();
        }
    }
}

// No program for workbooks: the save to the file the breeder chose goes in
// pieces, and Esc, the close of the window and the program's end stop it.
// The chosen file keeps its old bytes, nothing is
// left beside it or in the private folder, the record of unfinished targets
// notes nothing, and the stop is said (not shown as a failure).
TEST_F(ExportFixture, TheSaveWhereTheBreederChoseStopsByEveryWayAndLeavesTheFileAsItWas)
{
    enum Way { Esc, Close, End };
    const QString chosen = dir.filePath("stick");
    ASSERT_TRUE(QDir().mkpath(chosen));
    const QString target = chosen + "/saved.xlsx";
    // A workbook of some hundreds of KB, copied in pieces of 16 KB that take
    // 20 ms each.
    HookedModel model(20000, -1, {});
    os::setByteCopyPieceCap(16 << 10);
    for (const Way way : {Esc, Close, End}) {
        SCOPED_TRACE(testing::Message() << "way " << way);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("the breeder's earlier workbook");
        }
        RecordingOpener opener(false);
        ScriptedDialogService dialogs;
        dialogs.chooseFile(target);
        QWidget window;
        window.show();
        std::atomic<bool> asked{false};
        std::atomic<int> pieces{0};
        os::setByteCopyHook([&](qint64) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (++pieces != 3)
                return;
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    if (way == Esc) {
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QCoreApplication::sendEvent(&window, &esc);
                    } else if (way == Close) {
                        window.close();
                    } else {
                        ui::stopAllJobs();
                    }
                    asked = true;
                },
                Qt::QueuedConnection);
            for (int i = 0; i < test::kHangMs && !asked; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ExcelExport().Heading("Saved");
        ExcelExport().listviewA(&model);
        std::optional<ExcelResult> r;
        ExcelExport().CreateExcel(&window, {}, [&](const ExcelResult& result) { r = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.has_value(); }, 60000));
        os::setByteCopyHook({});
        ASSERT_TRUE(asked) << "the save ended before its stop";
        EXPECT_EQ(r->status, ExcelResult::Cancelled) << r->error.toStdString();
        const QString said = QStringLiteral("The workbook was not saved as \"%1\": the save was stopped, and that "
                                            "file is as it was.")
                                 .arg(target);
        EXPECT_EQ(r->error, said);
        {
            test::ScriptedMessageService messages;
            messages.expect(said, ui::vbOKOnly | ui::vbInformation, ui::appTitle());
            showExcelFailure(*r);
            messages.verify();
        }
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the breeder's earlier workbook"));
        EXPECT_EQ(QDir(chosen).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"saved.xlsx"});
        EXPECT_TRUE(exportsLeftNow().isEmpty()) << exportsLeftNow().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(record()));
        EXPECT_TRUE(opener.opened().isEmpty());
    }
}

// Through the packing the line goes on moving up to 100%, and the workbook
// is whole.
TEST_F(ExportFixture, TheProgressMovesThroughThePacking)
{
    RecordingOpener opener(true);
    QWidget window;
    HookedModel model(150000, -1, {});
    std::vector<int> seen;
    ExcelExport().Heading("Progress");
    ExcelExport().listviewA(&model);
    const ExcelResult r = copyToExcel(ExcelExport(), &window, [&](int percent) { seen.push_back(percent); });
    ASSERT_EQ(r.status, ExcelResult::Opened) << r.error.toStdString();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Some lines shown while the packing ran, between the rows' share and the end.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 50 && p < 100; }))
        << testing::PrintToString(seen);
    EXPECT_EQ(readXlsx(r.path).text("C150003"), "Hillside 149999 / 2");
}
