#include "XlsxReadBack.h"

#include "platform/office/ZipPackage.h"

#include <QRegularExpression>
#include <QVector>

#include <pugixml.hpp>

namespace vantor::test {

namespace {

QString allText(const pugi::xml_node& node)
{
    QString out;
    for (const pugi::xpath_node& t : node.select_nodes(".//*[local-name()='t']"))
        out += QString::fromUtf8(t.node().text().get());
    return out;
}

}  // namespace

int XlsxSheet::rowCount() const
{
    int top = 0;
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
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
    if (sheetXml.isEmpty()) {
        sheet.error = "no first sheet";
        return sheet;
    }
    shared.load_buffer(sharedXml.constData(), std::size_t(sharedXml.size()));
    styles.load_buffer(stylesXml.constData(), std::size_t(stylesXml.size()));
    ws.load_buffer(sheetXml.constData(), std::size_t(sheetXml.size()));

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
    QVector<std::pair<int, int>> xfs;
    for (const pugi::xml_node x : ss.child("cellXfs").children("xf"))
        xfs << std::pair{x.attribute("fontId").as_int(), x.attribute("fillId").as_int()};

    const pugi::xml_node root = ws.child("worksheet");
    for (const pugi::xml_node col : root.child("cols").children("col"))
        for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
            sheet.columnWidths[c] = col.attribute("width").as_double();
    for (const pugi::xml_node row : root.child("sheetData").children("row")) {
        for (const pugi::xml_node c : row.children("c")) {
            XlsxCell cell;
            const QString type = QString::fromUtf8(c.attribute("t").value());
            if (type == "s") {
                cell.text = strings.value(c.child("v").text().as_int());
                cell.isString = true;
            } else if (type == "inlineStr") {
                cell.text = allText(c.child("is"));
                cell.isString = true;
            } else {
                cell.text = QString::fromUtf8(c.child("v").text().get());
            }
            const int s = c.attribute("s").as_int(0);
            if (s < xfs.size()) {
                const Font f = fonts.value(xfs[s].first);
                cell.bold = f.bold;
                cell.fontSize = f.size;
                const Fill fl = fills.value(xfs[s].second);
                cell.fillPattern = fl.pattern == "none" ? QString() : fl.pattern;
                cell.fillRgb = fl.rgb;
            }
            sheet.cells.insert(QString::fromUtf8(c.attribute("r").value()), cell);
        }
    }
    return sheet;
}

}  // namespace vantor::test
