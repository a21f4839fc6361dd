/*
 * Reads a written .xlsx back three ways so tests can check it: from the package's XML with
 * pugixml, through LibreOffice converting it to a flat OpenDocument sheet, and through openpyxl
 * run by a Python interpreter. Each reader fills a plain result keyed by cell names such as "B3".
 * On failure it sets that result's error string and returns. The two external readers run as child
 * processes with time limits, and libreOfficeReads and openpyxlReads let a test find out
 * beforehand whether each tool is there.
 */
#include "XlsxReadBack.h"

#include "platform/office/LibreOffice.h"
#include "platform/office/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <QRegularExpression>
#include <QVector>

#include <pugixml.hpp>

namespace vantor::test {

namespace {

QString allText(const pugi::xml_node& node)
{
    QString out;
    // local-name() ignores namespace prefixes. A rich-text string split into several runs is
    // joined into one text.
    for (const pugi::xpath_node& t : node.select_nodes(".//*[local-name()='t']"))
        out += QString::fromUtf8(t.node().text().get());
    return out;
}

}  // namespace

int XlsxSheet::rowCount() const
{
    int top = 0;
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    // The trailing digits of each key give its row: "AB12" yields 12. A key with no digits
    // converts an empty capture to 0, so it never raises the count, and an empty sheet gives 0.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        top = std::max(top, digits.match(it.key()).captured(1).toInt());
    return top;
}

XlsxSheet readXlsx(const QString& path)
{
    XlsxSheet sheet;
    office::ZipPackage zip;
    if (!zip.load(path, &sheet.error))
        return sheet;
    pugi::xml_document shared, styles, ws;
    const QByteArray sharedXml = zip.entry("xl/sharedStrings.xml");
    const QByteArray stylesXml = zip.entry("xl/styles.xml");
    const QByteArray sheetXml = zip.entry("xl/worksheets/sheet1.xml");
    // Only the sheet is required. A missing sharedStrings or styles entry loads as an empty
    // document and leaves strings, fonts, fills and xfs empty.
    if (sheetXml.isEmpty()) {
        sheet.error = "no first sheet";
        return sheet;
    }
    shared.load_buffer(sharedXml.constData(), std::size_t(sharedXml.size()));
    styles.load_buffer(stylesXml.constData(), std::size_t(stylesXml.size()));
    ws.load_buffer(sheetXml.constData(), std::size_t(sheetXml.size()));

    // Kept in file order, because a cell of type s refers to its string by index.
    QVector<QString> strings;
    for (const pugi::xml_node si : shared.child("sst").children("si"))
        strings << allText(si);
    struct Font { bool bold = false; double size = 11; };
    struct Fill { QString pattern, rgb; };
    QVector<Font> fonts;
    QVector<Fill> fills;
    const pugi::xml_node ss = styles.child("styleSheet");
    for (const pugi::xml_node f : ss.child("fonts").children("font"))
        fonts << Font{bool(f.child("b")), f.child("sz").attribute("val").as_double(11)};
    for (const pugi::xml_node f : ss.child("fills").children("fill")) {
        const pugi::xml_node p = f.child("patternFill");
        fills << Fill{QString::fromUtf8(p.attribute("patternType").value()),
                      QString::fromUtf8(p.child("fgColor").attribute("rgb").value())};
    }
    struct Xf { int font = 0, fill = 0, numFmt = 0; };
    QVector<Xf> xfs;
    // Cell style records, indexed by a cell's s attribute; each picks a font, a fill and a number
    // format by id.
    for (const pugi::xml_node x : ss.child("cellXfs").children("xf"))
        xfs << Xf{x.attribute("fontId").as_int(), x.attribute("fillId").as_int(), x.attribute("numFmtId").as_int()};
    // The built-in formats a writer may refer to by number, and its own.
    QMap<int, QString> numFmts{{0, "General"}, {1, "0"}, {2, "0.00"}, {9, "0%"}, {10, "0.00%"}, {14, "mm-dd-yy"}};
    for (const pugi::xml_node f : ss.child("numFmts").children("numFmt"))
        numFmts[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());

    const pugi::xml_node root = ws.child("worksheet");
    for (const pugi::xml_node col : root.child("cols").children("col"))
        for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
            sheet.columnWidths[c] = col.attribute("width").as_double();
    for (const pugi::xml_node row : root.child("sheetData").children("row")) {
        for (const pugi::xml_node c : row.children("c")) {
            XlsxCell cell;
            const QString type = QString::fromUtf8(c.attribute("t").value());
            cell.type = type;
            cell.isFormula = bool(c.child("f"));
            if (type == "s") {
                // An index past the shared strings gives an empty text through QVector::value.
                cell.text = strings.value(c.child("v").text().as_int());
                cell.isString = true;
            } else if (type == "inlineStr") {
                cell.text = allText(c.child("is"));
                cell.isString = true;
            } else {
                cell.text = QString::fromUtf8(c.child("v").text().get());
            }
            const int s = c.attribute("s").as_int(0);
            // Set before the range check, so a cell whose style index lies past the xfs list keeps
            // format 0.
            cell.numberFormat = numFmts.value(0);
            if (s < xfs.size()) {
                const Font f = fonts.value(xfs[s].font);
                cell.bold = f.bold;
                cell.fontSize = f.size;
                // An id that is neither listed above nor defined in the workbook shows as '#' and
                // the id, so an undefined 164 reads "#164".
                cell.numberFormat = numFmts.value(xfs[s].numFmt, QStringLiteral("#%1").arg(xfs[s].numFmt));
                const Fill fl = fills.value(xfs[s].fill);
                // A patternType of "none" counts as no fill, so a test compares it with an empty
                // string.
                cell.fillPattern = fl.pattern == "none" ? QString() : fl.pattern;
                cell.fillRgb = fl.rgb;
            }
            sheet.cells.insert(QString::fromUtf8(c.attribute("r").value()), cell);
        }
    }
    return sheet;
}

namespace {

QString columnName(int column)
{
    QString name;
    // Bijective base 26 from a 0-based index: column 0 gives A and 25 gives Z. For column 26, c is
    // 27 and (27-1)%26 is 0, giving A; then c becomes 1 and adds another A, so the result is "AA".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

}  // namespace

bool libreOfficeReads()
{
    // Its spreadsheet part is a package of its own (libreoffice-calc).
    const QString program = office::LibreOffice::program();
    // canonicalFilePath follows a link such as one in /usr/bin to the installed program, so
    // libsclo.so is looked for beside the real file.
    return !program.isEmpty() &&
           QFileInfo::exists(QFileInfo(QFileInfo(program).canonicalFilePath()).dir().filePath("libsclo.so"));
}

OfficeSheet readXlsxWithLibreOffice(const QString& path)
{
    OfficeSheet sheet;
    if (!libreOfficeReads())
        return sheet;
    QTemporaryDir work;
    QProcess soffice;
    // A fresh profile in the temporary folder keeps the conversion off the user's own LibreOffice
    // profile.
    soffice.start(office::LibreOffice::program(),
                  {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath("profile")).toString(QUrl::FullyEncoded),
                   "--headless", "--norestore", "--convert-to", "fods", "--outdir", work.filePath("out"), path});
    // Two minutes at most; a converter that runs longer is killed and reported with its standard
    // error.
    if (!soffice.waitForFinished(120000)) {
        soffice.kill();
        soffice.waitForFinished();
        sheet.error = "LibreOffice did not finish: " + QString::fromLocal8Bit(soffice.readAllStandardError());
        return sheet;
    }
    // The converter names its output after the input's complete base name, so book.xlsx becomes
    // out/book.fods.
    QFile out(QDir(work.filePath("out")).filePath(QFileInfo(path).completeBaseName() + ".fods"));
    if (!out.open(QIODevice::ReadOnly)) {
        sheet.error = "LibreOffice wrote nothing: " + QString::fromLocal8Bit(soffice.readAllStandardError());
        return sheet;
    }
    const QByteArray xml = out.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), std::size_t(xml.size()))) {
        sheet.error = "LibreOffice's sheet does not read";
        return sheet;
    }
    // The first sheet (the program's own prefixes, as LibreOffice writes them).
    const pugi::xpath_node table = doc.select_node("//*[name()='table:table']");
    int row = 0;
    // Rows may stand in header-row and row groups.
    for (const pugi::xpath_node rn : table.node().select_nodes(".//*[name()='table:table-row']")) {
        const pugi::xml_node r = rn.node();
        // A repeated row advances the counter by its count, but its cells are stored only under
        // the first of those rows.
        const int rows = std::max(1, r.attribute("table:number-rows-repeated").as_int(1));
        int column = 0;
        for (const pugi::xml_node c : r.children()) {
            const std::string_view name = c.name();
            if (name != "table:table-cell" && name != "table:covered-table-cell")
                continue;
            const int repeated = std::max(1, c.attribute("table:number-columns-repeated").as_int(1));
            const QString type = QString::fromUtf8(c.attribute("office:value-type").value());
            // Cells without a value type are empty and only advance the column. A run of 1000 or
            // more repeats is also skipped rather than stored cell by cell.
            if (!type.isEmpty() && repeated < 1000) {
                OfficeCell cell;
                cell.type = type;
                // Dates keep their ISO text from office:date-value; any other type without
                // office:value is left with an empty value, and its text is in shown.
                cell.value = QString::fromUtf8(type == "date" ? c.attribute("office:date-value").value()
                                                              : c.attribute("office:value").value());
                for (const pugi::xml_node p : c.children("text:p"))
                    for (const pugi::xpath_node t : p.select_nodes(".//text()"))
                        cell.shown += QString::fromUtf8(t.node().value());
                // A cell repeated across columns is stored under each name it covers: repeated 3
                // times at column 1, it fills B, C and D.
                for (int k = 0; k < repeated; ++k)
                    sheet.cells.insert(columnName(column + k) + QString::number(row + 1), cell);
            }
            column += repeated;
        }
        row += rows;
    }
    return sheet;
}

namespace {

// Prints the first sheet as JSON: strict float parsing, so a number spelled
// "0,5" anywhere in the file is an error, as it is for openpyxl itself.
constexpr const char* kOpenpyxlReader = R"(
import datetime, json, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = {}
for row in sheet.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            continue
        if isinstance(v, datetime.datetime):
            v = v.date().isoformat() if v.time() == datetime.time() else v.isoformat()
        elif isinstance(v, (int, float)):
            v = repr(v)
        cells[c.coordinate] = [c.data_type, str(v), c.number_format]
widths = {k: d.width for k, d in sheet.column_dimensions.items() if d.width}
m = sheet.page_margins
print(json.dumps({"cells": cells, "widths": widths,
                  "margins": [m.left, m.right, m.top, m.bottom, m.header, m.footer]}))
)";

// A timeout is reported as CrashExit, so callers treat it as a failure; on a normal exit the
// caller still has to check the exit code.
QProcess::ExitStatus runPython(QProcess& python, const QStringList& args)
{
    // The system's interpreter, which python3-openpyxl serves (another one
    // first on the PATH may not have it).
    const QString system = QStringLiteral("/usr/bin/python3");
    python.start(QFileInfo::exists(system) ? system : QStringLiteral("python3"), args);
    if (!python.waitForFinished(60000)) {
        python.kill();
        python.waitForFinished();
        return QProcess::CrashExit;
    }
    return python.exitStatus();
}

}  // namespace

bool openpyxlReads()
{
    QProcess python;
    // Whether openpyxl can be imported decides it: only exit code 0 counts as readable.
    return runPython(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == QProcess::NormalExit &&
           python.exitCode() == 0;
}

PySheet readXlsxWithOpenpyxl(const QString& path)
{
    PySheet sheet;
    QProcess python;
    // The script is passed with -c, so path becomes sys.argv[1] inside it.
    if (runPython(python, {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxlReader), path}) !=
            QProcess::NormalExit ||
        python.exitCode() != 0) {
        sheet.error = QStringLiteral("openpyxl did not read the workbook: ") +
                      QString::fromUtf8(python.readAllStandardError()).trimmed();
        return sheet;
    }
    QJsonParseError parse;
    const QJsonObject all = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        sheet.error = QStringLiteral("openpyxl's reading does not parse: ") + parse.errorString();
        return sheet;
    }
    const QJsonObject cells = all.value(QStringLiteral("cells")).toObject();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonArray c = it.value().toArray();
        // Each cell arrives as [data type, value as text, number format] and is stored in that
        // order.
        sheet.cells.insert(it.key(), PyCell{c.at(0).toString(), c.at(1).toString(), c.at(2).toString()});
    }
    const QJsonObject widths = all.value(QStringLiteral("widths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        sheet.columnWidths.insert(it.key(), it.value().toDouble());
    // The margins keep the script's order: left, right, top, bottom, header, footer.
    for (const QJsonValue m : all.value(QStringLiteral("margins")).toArray())
        sheet.margins << m.toDouble();
    return sheet;
}

}  // namespace vantor::test
