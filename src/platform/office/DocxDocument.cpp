/*
 * Fills in a Word document. It finds and replaces whole-token text in body paragraphs and text
 * boxes, and replaces placeholder text boxes with pictures fitted to the box. open loads the zip
 * package and parses the main part, its relationships and the content types into pugixml trees,
 * and every edit changes those trees in memory. save writes a package holding the re-serialized
 * main part, plus relationships and content types only when a picture changed them. Shapes and
 * paragraph texts are found anew on each call: a paragraph's text is joined from its w:t runs, and
 * a replacement is written back into those runs.
 */
#include "platform/office/DocxDocument.h"

#include "platform/os/RegularFile.h"
#include "platform/print/PictureFile.h"

#include "platform/office/ZipPackage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QVector>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

namespace vantor::office {

namespace {

// Office Open XML measures drawings in EMUs: 914400 to the inch, so 12700 to the point; a 144 pt
// box is 1828800 EMU.
constexpr double kEmuPerPoint = 12700.0;
const char* const kMainPart = "word/document.xml";
const char* const kRelsPart = "word/_rels/document.xml.rels";
const char* const kTypesPart = "[Content_Types].xml";
const char* const kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Decides whether a match stands as a whole token: a needle end that is a letter, digit or
// underscore must not touch another such character.
bool isTokenChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The text of one paragraph and the w:t nodes it comes from.
struct Piece {
    // The w:t node whose text fills text[start, start + length) of the paragraph.
    pugi::xml_node t;
    int start;
    int length;
};
struct ParagraphText {
    QString text;
    QVector<Piece> pieces;
};

// Depth-first in document order: each w:t appends its text and records its offset, so the offsets
// in `pieces` index `text` exactly. Elements other than w:t give no text of their own, and
// non-element nodes are skipped.
void collectText(const pugi::xml_node& node, ParagraphText& out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* name = c.name();
        if (std::strcmp(name, "w:txbxContent") == 0)
            continue;  // a text box anchored here is a shape of its own
        if (std::strcmp(name, "w:t") == 0) {
            const QString s = QString::fromUtf8(c.text().get());
            out.pieces.push_back({c, int(out.text.size()), int(s.size())});
            out.text += s;
            continue;
        }
        collectText(c, out);
    }
}

ParagraphText textOf(const pugi::xml_node& paragraph)
{
    ParagraphText p;
    collectText(paragraph, p);
    return p;
}

// First whole-token occurrence of `needle` in `text`, or -1.
int findToken(const QString& text, const QString& needle)
{
    // An empty needle never matches, so replaceIn is never called with a zero length.
    if (needle.isEmpty())
        return -1;
    // A needle end that is not a token character, such as the braces of "{NAME}", needs no
    // boundary check at that end.
    const bool tokenStart = isTokenChar(needle.front());
    const bool tokenEnd = isTokenChar(needle.back());
    // Case-insensitive search from each candidate onward: in "SURNAME NAME" the needle "name"
    // first hits at 3, after 'R', so it is cut; the next search from 4 finds 8, after a blank, and
    // returns 8.
    for (int from = 0;;) {
        const int i = int(text.indexOf(needle, from, Qt::CaseInsensitive));
        if (i < 0)
            return -1;
        const int end = i + int(needle.size());
        const bool cutStart = tokenStart && i > 0 && isTokenChar(text[i - 1]);
        const bool cutEnd = tokenEnd && end < text.size() && isTokenChar(text[end]);
        if (!cutStart && !cutEnd)
            return i;
        from = i + 1;
    }
}

void setText(pugi::xml_node t, const QString& s)
{
    // Without xml:space="preserve" Word drops the leading and trailing blanks of a w:t, so the
    // attribute is added once when it is absent.
    t.text().set(s.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// Replaces text[at, at + length) of the paragraph by `value`, kept in the
// run where the match starts (so it takes that run's formatting).
void replaceIn(ParagraphText& p, int at, int length, const QString& value)
{
    // Example: "Dear {N" (start 0, length 7) and "AME}," (7, 5) hold "{NAME}" at 5, end 11. The
    // first piece keeps "Dear " and takes the value; the second loses its first 4 characters and
    // keeps ",". The offsets in `p` are stale afterwards, so each call makes exactly one
    // replacement.
    const int end = at + length;
    bool placed = false;
    for (const Piece& piece : std::as_const(p.pieces)) {
        const int pStart = piece.start, pEnd = piece.start + piece.length;
        // Pieces that end at or before the match are skipped. An empty piece lying exactly at the
        // match start is still taken while nothing is placed, and the value goes into it.
        if (pEnd <= at && !(piece.length == 0 && pStart == at && !placed))
            continue;
        // Once the value is placed, pieces starting at or after the match end are left as they
        // are.
        if (pStart >= end && placed)
            break;
        // The text is read back from the node; it equals this piece's slice because textOf has
        // just built the pieces.
        const QString old = QString::fromUtf8(piece.t.text().get());
        const int cutFrom = std::max(at, pStart) - pStart;
        const int cutTo = std::min(end, pEnd) - pStart;
        QString now = old.left(cutFrom);
        if (!placed) {
            now += value;
            placed = true;
        }
        now += old.mid(cutTo);
        setText(piece.t, now);
    }
}

// Each paragraph is searched on its own, so a match never spans two paragraphs.
bool findInParagraphs(const QVector<pugi::xml_node>& paragraphs, const QString& text)
{
    for (const pugi::xml_node& p : paragraphs)
        if (findToken(textOf(p).text, text) >= 0)
            return true;
    return false;
}

// Replaces only the first paragraph that holds a match, and only that paragraph's first match.
bool replaceInParagraphs(const QVector<pugi::xml_node>& paragraphs, const QString& text, const QString& value)
{
    for (const pugi::xml_node& p : paragraphs) {
        ParagraphText pt = textOf(p);
        const int at = findToken(pt.text, text);
        if (at >= 0) {
            replaceIn(pt, at, int(text.size()), value);
            return true;
        }
    }
    return false;
}

QVector<pugi::xml_node> nodesOf(const pugi::xpath_node_set& set)
{
    QVector<pugi::xml_node> out;
    for (const pugi::xpath_node& n : set)
        out << n.node();
    return out;
}

// One shape: its copies (the DrawingML one first, then the VML fallback),
// each a w:txbxContent, and the element that holds it in the document.
struct Shape {
    // The node that image removes from its parent when the picture can't be placed.
    pugi::xml_node holder;    // mc:AlternateContent, w:drawing or w:pict
    pugi::xml_node drawing;   // the w:drawing copy, or null
    pugi::xml_node vml;       // the VML shape element (v:shape, v:rect, ...), or null
    // The w:txbxContent of each copy, the DrawingML one first; shapeText, find and replace read
    // only that first copy.
    QVector<pugi::xml_node> contents;
    // True only for a shape marked as a text box; replace and image skip every other shape.
    bool textBox = false;
};

QVector<pugi::xml_node> paragraphsIn(const pugi::xml_node& content)
{
    // The descendant search also yields paragraphs of boxes nested in this content, each as a
    // paragraph of its own.
    return nodesOf(content.select_nodes(".//w:p"));
}

// Length in points of a VML style value ("144pt", "2in", "3.5cm", "96px").
std::optional<double> vmlLength(const QString& v)
{
    // A missing unit counts as pixels; "2in" gives 144, "3.5cm" about 99.2, "96px" or "96" gives
    // 72, and "144pt" stays 144.
    static const QRegularExpression re(QStringLiteral("^\\s*([-0-9.]+)\\s*(pt|in|cm|mm|px|)\\s*$"));
    const auto m = re.match(v);
    if (!m.hasMatch())
        return std::nullopt;
    const double n = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("in"))
        return n * 72;
    if (unit == QLatin1String("cm"))
        return n * 72 / 2.54;
    if (unit == QLatin1String("mm"))
        return n * 72 / 25.4;
    // 96 pixels to the inch, so 72 / 96 = 0.75 points to the pixel.
    if (unit == QLatin1String("px") || unit.isEmpty())
        return n * 0.75;
    return n;
}

QString styleValue(const QString& style, const QString& key)
{
    // The first declaration whose key matches case-insensitively wins. Parts without a colon, or
    // with nothing before it, are passed over, and an empty string comes back when the key is
    // absent.
    for (const QString& part : style.split(QLatin1Char(';'))) {
        const int colon = int(part.indexOf(QLatin1Char(':')));
        if (colon > 0 && part.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(colon + 1).trimmed();
    }
    return QString();
}

QString withStyleValue(const QString& style, const QString& key, const QString& value)
{
    // Empty parts are dropped, and every declaration with the key is rewritten in the given key's
    // spelling. Example: "position:absolute;width:144pt" with width 100.00pt becomes
    // "position:absolute;width:100.00pt"; a missing key is appended at the end.
    QStringList parts = style.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool set = false;
    for (QString& part : parts) {
        const int colon = int(part.indexOf(QLatin1Char(':')));
        if (colon > 0 && part.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            part = key + QLatin1Char(':') + value;
            set = true;
        }
    }
    if (!set)
        parts << key + QLatin1Char(':') + value;
    return parts.join(QLatin1Char(';'));
}

// Two decimals, so 72.5 becomes "72.50pt".
QString pointText(double pt) { return QString::number(pt, 'f', 2) + QStringLiteral("pt"); }

struct PictureData {
    QByteArray bytes;
    QString extension;
    QString contentType;
    BoxSize size;
};

// Points of a picture: its file's pixels at its stored resolution (96 dpi
// when it stores none).
BoxSize pointsOf(const print::Picture& picture)
{
    // Rounded to whole points, the same rounding sizeOf uses for a box.
    const QSizeF pt = picture.sizePoints();
    return BoxSize{std::round(pt.width()), std::round(pt.height())};
}

// The picture file for a box of `box` points: its own bytes when its pixels
// are no more than the box needs at 300 dots to the inch and stand as
// stored, else (a camera's photograph, one turned as its file says) the
// picture decoded at that size, turned, and written anew, JPEG for a JPEG
// and PNG for anything else. Only a regular file of at most
// MaxPictureBytes is read (a pipe or a device is refused).
std::optional<PictureData> readPicture(const QString& path, BoxSize box)
{
    // Pixels for 300 dpi across the box: a 144 × 72 pt box needs 600 × 300. The max keeps a
    // zero-sized box at least one pixel.
    const QSize need(std::max(1, int(std::ceil(box.width * 300.0 / 72.0))),
                     std::max(1, int(std::ceil(box.height * 300.0 / 72.0))));
    const print::Picture read = print::readPicture(path, need);
    if (!read.ok())
        return std::nullopt;
    PictureData pic;
    pic.size = pointsOf(read);
    const QByteArray& format = read.format;
    // "jpg" is written as extension "jpeg", so the content type reads image/jpeg.
    const bool jpeg = format == "jpeg" || format == "jpg";
    const bool kept = jpeg || format == "png" || format == "gif" || format == "bmp";
    // The file's own bytes are used only for a format that is kept as is, an image not turned, and
    // a decode at the file's full pixel size; any other case is encoded anew below.
    if (kept && !read.turned && read.image.size() == read.pixels) {
        std::optional<QByteArray> bytes = os::readRegularFile(path, os::MaxPictureBytes);
        // When the bytes can't be reread (no longer a regular file, or too large), the picture
        // fails rather than falling back to the decoded image.
        if (!bytes)
            return std::nullopt;
        pic.bytes = std::move(*bytes);
        pic.extension = jpeg ? QStringLiteral("jpeg") : QString::fromLatin1(format);
    } else {
        QBuffer out(&pic.bytes);
        out.open(QIODevice::WriteOnly);
        // JPEG at quality 90; -1 leaves PNG at Qt's default compression.
        if (!read.image.save(&out, jpeg ? "JPEG" : "PNG", jpeg ? 90 : -1))
            return std::nullopt;
        pic.extension = jpeg ? QStringLiteral("jpeg") : QStringLiteral("png");
    }
    pic.contentType = QStringLiteral("image/") + pic.extension;
    return pic;
}

QByteArray serialize(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // Raw output with no indentation adds no whitespace between elements, so the text Word shows
    // is left as it was.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string s = out.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}

bool parse(pugi::xml_document& doc, const QByteArray& bytes)
{
    // parse_ws_pcdata keeps whitespace-only text nodes, such as a w:t holding a single blank, and
    // parse_declaration keeps the XML declaration so that serialize writes it back. Returns false
    // for malformed XML.
    return bool(doc.load_buffer(bytes.constData(), std::size_t(bytes.size()),
                                pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration));
}

}  // namespace

std::optional<BoxSize> pictureSize(const QString& path)
{
    // Reads only what the size needs and gives the same rounded points as pointsOf.
    const print::Picture read = print::readPictureSize(path);
    if (!read.ok())
        return std::nullopt;
    return pointsOf(read);
}

BoxSize fitPicture(BoxSize picture, BoxSize box)
{
    // Scales down only, keeping the aspect ratio: a 400 × 200 picture in a 200 × 200 box gives
    // ratio max(2, 1) = 2 and ends at 200 × 100. A picture that fits, or a box with no positive
    // width or height, is returned as it is.
    if ((picture.width > box.width || picture.height > box.height) && box.width > 0 && box.height > 0) {
        const double ratio = std::max(picture.width / box.width, picture.height / box.height);
        return {picture.width / ratio, picture.height / ratio};
    }
    return picture;
}

struct DocxDocument::Impl {
    ZipPackage package;
    // The main part, its relationships and the content types. The last two may stay empty when
    // their parts fail to parse.
    pugi::xml_document doc, rels, types;
    bool open = false;
    // save writes the relationships and content types only when these flags are set.
    bool relsChanged = false, typesChanged = false;
    // The number of pictures added since open; it starts the media-name search and sets the
    // drawing ids written by fill.
    int pictures = 0;

    QVector<pugi::xml_node> bodyParagraphs() const
    {
        // Paragraphs of the body at any depth (tables included), except those inside text boxes.
        return nodesOf(doc.select_nodes("/w:document/w:body//w:p[not(ancestor::w:txbxContent)]"));
    }

    QVector<Shape> shapes() const
    {
        QVector<Shape> out;
        // A shape comes either as an mc:AlternateContent that holds both copies, or as a bare
        // w:drawing or w:pict outside one; the predicates keep each shape from being listed twice.
        pugi::xpath_node_set units = doc.select_nodes(
            "//mc:AlternateContent[.//w:txbxContent] | "
            "//w:drawing[.//w:txbxContent][not(ancestor::mc:AlternateContent)] | "
            "//w:pict[.//w:txbxContent][not(ancestor::mc:AlternateContent)]");
        // A union's nodes come in no set order; sorting puts them in document order, which image
        // and shapeSize rely on when they pick the first match or an index.
        units.sort();
        for (const pugi::xpath_node& u : units) {
            Shape s;
            s.holder = u.node();
            const pugi::xml_node holder = s.holder;
            // Only the outermost text boxes: a box inside a box's text is
            // part of that box.
            bool nested = false;
            for (pugi::xml_node a = holder.parent(); a; a = a.parent())
                if (std::strcmp(a.name(), "w:txbxContent") == 0)
                    nested = true;
            if (nested)
                continue;
            // The holder itself when it is a bare copy, else the first copy of that kind inside it
            // that holds a text box.
            const pugi::xml_node drawing = std::strcmp(holder.name(), "w:drawing") == 0
                                               ? holder
                                               : holder.select_node(".//w:drawing[.//w:txbxContent]").node();
            const pugi::xml_node pict = std::strcmp(holder.name(), "w:pict") == 0
                                            ? holder
                                            : holder.select_node(".//w:pict[.//w:txbxContent]").node();
            if (drawing) {
                s.drawing = drawing;
                s.contents << drawing.select_node(".//w:txbxContent").node();
                // DrawingML marks a text box with txBox="1" on wps:cNvSpPr; it decides alone when
                // that copy is present.
                s.textBox = QByteArray(drawing.select_node(".//wps:cNvSpPr").node().attribute("txBox").value()) == "1";
            }
            if (pict) {
                const pugi::xml_node content = pict.select_node(".//w:txbxContent").node();
                // w:txbxContent sits in v:textbox, whose parent is the shape element that carries
                // the VML style.
                s.vml = content.parent().parent();  // v:textbox's shape
                s.contents << content;
                if (!drawing)
                    s.textBox = QString::fromUtf8(s.vml.attribute("type").value()).contains(QLatin1String("t202")) ||
                                std::strcmp(s.vml.name(), "v:textbox") == 0;
            }
            // A holder whose copies could not be found yields no shape.
            if (!s.contents.isEmpty())
                out << s;
        }
        return out;
    }

    static QString shapeText(const Shape& s)
    {
        QStringList paras;
        for (const pugi::xml_node& p : paragraphsIn(s.contents.first()))
            paras << textOf(p).text;
        // Paragraphs joined with a carriage return; image matches placeholders against the start
        // of this text.
        return paras.join(QLatin1Char('\r'));
    }

    std::optional<BoxSize> sizeOf(const Shape& s) const
    {
        // The DrawingML extent comes first: cx = 1828800 gives 144 pt. The VML style width and
        // height serve only when there is no extent, and nullopt comes back when neither has a
        // size.
        if (s.drawing) {
            const pugi::xml_node extent = s.drawing.select_node(".//wp:extent").node();
            if (extent)
                return BoxSize{std::round(extent.attribute("cx").as_double() / kEmuPerPoint),
                               std::round(extent.attribute("cy").as_double() / kEmuPerPoint)};
        }
        if (s.vml) {
            const QString style = QString::fromUtf8(s.vml.attribute("style").value());
            const auto w = vmlLength(styleValue(style, QStringLiteral("width")));
            const auto h = vmlLength(styleValue(style, QStringLiteral("height")));
            if (w && h)
                return BoxSize{std::round(*w), std::round(*h)};
        }
        return std::nullopt;
    }

    void resize(const Shape& s, BoxSize size)
    {
        // EMUs are rounded to whole numbers: 100.5 pt becomes 1276350.
        const QByteArray cx = QByteArray::number(qint64(std::llround(size.width * kEmuPerPoint)));
        const QByteArray cy = QByteArray::number(qint64(std::llround(size.height * kEmuPerPoint)));
        if (s.drawing) {
            // The anchor's extent and the shape's own transform are both set, so the frame and the
            // drawn shape keep one size.
            for (const char* path : {".//wp:extent", ".//wps:spPr/a:xfrm/a:ext"}) {
                pugi::xml_node n = s.drawing.select_node(path).node();
                if (n) {
                    n.attribute("cx").set_value(cx.constData());
                    n.attribute("cy").set_value(cy.constData());
                }
            }
        }
        // The VML copy gets the same size in its style, so both renderings agree.
        if (s.vml) {
            pugi::xml_node vml = s.vml;
            QString style = QString::fromUtf8(vml.attribute("style").value());
            style = withStyleValue(style, QStringLiteral("width"), pointText(size.width));
            style = withStyleValue(style, QStringLiteral("height"), pointText(size.height));
            pugi::xml_attribute a = vml.attribute("style");
            if (!a)
                a = vml.append_attribute("style");
            a.set_value(style.toUtf8().constData());
        }
    }

    // Adds the picture to the package; returns its relationship id.
    QString addPicture(const PictureData& pic)
    {
        // Names start at the count of added pictures and step past any entry the package already
        // holds: the first PNG becomes word/media/vantor_image1.png, or image2 if image1 exists.
        ++pictures;
        QString media;
        for (int n = pictures;; ++n) {
            media = QStringLiteral("media/vantor_image%1.%2").arg(n).arg(pic.extension);
            if (!package.contains(QStringLiteral("word/") + media))
                break;
        }
        package.setEntry(QStringLiteral("word/") + media, pic.bytes);
        // A relationships part that is missing or failed to parse is started afresh with an empty
        // root.
        pugi::xml_node root = rels.child("Relationships");
        if (!root) {
            rels.reset();
            root = rels.append_child("Relationships");
            root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
        }
        QString id;
        // The first "rIdVantor" number not yet used, so ids already in the part are never reused.
        for (int n = 1;; ++n) {
            id = QStringLiteral("rIdVantor%1").arg(n);
            if (!root.find_child_by_attribute("Relationship", "Id", id.toUtf8().constData()))
                break;
        }
        pugi::xml_node rel = root.append_child("Relationship");
        rel.append_attribute("Id") = id.toUtf8().constData();
        rel.append_attribute("Type") = kImageRel;
        // Relative to word/, where the main part lives.
        rel.append_attribute("Target") = media.toUtf8().constData();
        relsChanged = true;

        pugi::xml_node typesRoot = types.child("Types");
        bool known = false;
        // One Default per extension serves every picture of that kind, so it is added only when no
        // extension matches case-insensitively, and never when the part has no Types root.
        for (const pugi::xml_node dflt : typesRoot.children("Default"))
            if (QString::fromUtf8(dflt.attribute("Extension").value()).compare(pic.extension, Qt::CaseInsensitive) == 0)
                known = true;
        if (!known && typesRoot) {
            pugi::xml_node dflt = typesRoot.prepend_child("Default");
            dflt.append_attribute("Extension") = pic.extension.toUtf8().constData();
            dflt.append_attribute("ContentType") = pic.contentType.toUtf8().constData();
            typesChanged = true;
        }
        return id;
    }

    void ensureNamespace(const char* attr, const char* uri)
    {
        // New elements use the wp: and r: prefixes, so the root must declare them when the
        // document lacks them.
        pugi::xml_node root = doc.document_element();
        if (!root.attribute(attr))
            root.append_attribute(attr) = uri;
    }

    // The box's text becomes one paragraph holding the picture.
    void fill(const Shape& s, const QString& relId, BoxSize size)
    {
        ensureNamespace("xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
        ensureNamespace("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        const QByteArray cx = QByteArray::number(qint64(std::llround(size.width * kEmuPerPoint)));
        const QByteArray cy = QByteArray::number(qint64(std::llround(size.height * kEmuPerPoint)));
        // Every copy is emptied and given the same inline picture, size and relationship, so each
        // rendering shows the picture.
        for (pugi::xml_node content : s.contents) {
            while (content.first_child())
                content.remove_child(content.first_child());
            pugi::xml_node inl = content.append_child("w:p").append_child("w:r").append_child("w:drawing").append_child(
                "wp:inline");
            for (const char* a : {"distT", "distB", "distL", "distR"})
                inl.append_attribute(a) = "0";
            pugi::xml_node ext = inl.append_child("wp:extent");
            ext.append_attribute("cx") = cx.constData();
            ext.append_attribute("cy") = cy.constData();
            // addPicture has already counted this picture, so the id differs for each picture
            // placed since open.
            const QByteArray id = QByteArray::number(9000 + pictures);
            const QByteArray name = "Picture " + id;
            pugi::xml_node docPr = inl.append_child("wp:docPr");
            docPr.append_attribute("id") = id.constData();
            docPr.append_attribute("name") = name.constData();
            pugi::xml_node graphic = inl.append_child("a:graphic");
            // The a: and pic: prefixes are declared on the elements that use them, so the root
            // needs no change for them.
            graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
            pugi::xml_node data = graphic.append_child("a:graphicData");
            data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
            pugi::xml_node pic = data.append_child("pic:pic");
            pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
            pugi::xml_node nv = pic.append_child("pic:nvPicPr");
            pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
            cNvPr.append_attribute("id") = id.constData();
            cNvPr.append_attribute("name") = name.constData();
            nv.append_child("pic:cNvPicPr");
            pugi::xml_node fillNode = pic.append_child("pic:blipFill");
            fillNode.append_child("a:blip").append_attribute("r:embed") = relId.toUtf8().constData();
            fillNode.append_child("a:stretch").append_child("a:fillRect");
            pugi::xml_node spPr = pic.append_child("pic:spPr");
            pugi::xml_node xfrm = spPr.append_child("a:xfrm");
            pugi::xml_node off = xfrm.append_child("a:off");
            off.append_attribute("x") = "0";
            off.append_attribute("y") = "0";
            pugi::xml_node aext = xfrm.append_child("a:ext");
            aext.append_attribute("cx") = cx.constData();
            aext.append_attribute("cy") = cy.constData();
            pugi::xml_node geom = spPr.append_child("a:prstGeom");
            geom.append_attribute("prst") = "rect";
            geom.append_child("a:avLst");
        }
    }
};

DocxDocument::DocxDocument() : d(std::make_unique<Impl>()) {}
DocxDocument::~DocxDocument() = default;

bool DocxDocument::open(const QString& path, QString* error)
{
    // A fresh state drops everything from any earlier document before the load, so a failed open
    // leaves nothing open.
    d = std::make_unique<Impl>();
    if (!d->package.load(path, error))
        return false;
    if (!d->package.contains(QString::fromLatin1(kMainPart)) || !parse(d->doc, d->package.entry(kMainPart)) ||
        !d->doc.select_node("/w:document/w:body")) {
        if (error)
            *error = QStringLiteral("The file \"%1\" is not a Word document.").arg(path);
        return false;
    }
    // Failures here are not checked: addPicture rebuilds a missing relationships root, and without
    // a Types root no content type is added.
    parse(d->rels, d->package.entry(kRelsPart));
    parse(d->types, d->package.entry(kTypesPart));
    d->open = true;
    return true;
}

bool DocxDocument::isOpen() const { return d->open; }

bool DocxDocument::find(const QString& text) const
{
    if (!d->open)
        return false;
    // Body text first, then the first copy of every shape, text box or not.
    if (findInParagraphs(d->bodyParagraphs(), text))
        return true;
    for (const Shape& s : d->shapes())
        if (findInParagraphs(paragraphsIn(s.contents.first()), text))
            return true;
    return false;
}

bool DocxDocument::replace(const QString& text, const QString& value)
{
    if (!d->open)
        return false;
    // Only the first match in the whole document is replaced: body paragraphs first, then text
    // boxes in document order.
    if (replaceInParagraphs(d->bodyParagraphs(), text, value))
        return true;
    for (const Shape& s : d->shapes()) {
        if (!s.textBox || !findInParagraphs(paragraphsIn(s.contents.first()), text))
            continue;
        // Every copy of the box is edited, so its renderings keep the same text; each copy gets
        // its own first match.
        for (const pugi::xml_node& content : s.contents)
            replaceInParagraphs(paragraphsIn(content), text, value);
        return true;
    }
    return false;
}

DocxDocument::ImageResult DocxDocument::image(const QString& placeholder, const QString& picturePath)
{
    if (!d->open)
        return ImageResult::NoBox;
    // Matches the first text box, in document order, whose text starts with the placeholder
    // ignoring case. Once a box is filled or cleared it no longer starts with it, so the same
    // placeholder then finds the next box.
    const QString key = placeholder.toUpper();
    std::optional<Shape> target;
    for (const Shape& s : d->shapes()) {
        if (s.textBox && Impl::shapeText(s).left(10).toUpper() == key.left(10) &&
            Impl::shapeText(s).toUpper().startsWith(key)) {
            target = s;
            break;
        }
    }
    if (!target)
        return ImageResult::NoBox;
    if (picturePath.isEmpty()) {
        // No picture for this place: the box keeps no placeholder text, so
        // the next picture goes to the next box.
        for (pugi::xml_node content : target->contents) {
            while (content.first_child())
                content.remove_child(content.first_child());
            content.append_child("w:p");
        }
        return ImageResult::Cleared;
    }
    const auto box = d->sizeOf(*target);
    const auto pic = box ? readPicture(picturePath, *box) : std::nullopt;
    // A box without a size, or a picture that can't be read, removes the whole shape from the
    // document.
    if (!pic || !box) {
        target->holder.parent().remove_child(target->holder);
        return ImageResult::Unreadable;
    }
    // The box is shrunk to the fitted picture, so its frame holds the picture without blank
    // margins.
    const BoxSize size = fitPicture(pic->size, *box);
    d->resize(*target, size);
    // addPicture runs before fill, which needs its relationship id and its updated picture count.
    d->fill(*target, d->addPicture(*pic), size);
    return ImageResult::Placed;
}

bool DocxDocument::save(const QString& path, QString* error) const
{
    if (!d->open) {
        if (error)
            *error = QStringLiteral("No document is open.");
        return false;
    }
    ZipPackage out = d->package;
    // The main part is always rewritten; the other parts only when a picture changed them.
    out.setEntry(QString::fromLatin1(kMainPart), serialize(d->doc));
    if (d->relsChanged)
        out.setEntry(QString::fromLatin1(kRelsPart), serialize(d->rels));
    if (d->typesChanged)
        out.setEntry(QString::fromLatin1(kTypesPart), serialize(d->types));
    return out.save(path, error);
}

QStringList DocxDocument::paragraphs() const
{
    QStringList out;
    // Empty when nothing is open, since the empty tree holds no body.
    for (const pugi::xml_node& p : d->bodyParagraphs())
        out << textOf(p).text;
    return out;
}

QStringList DocxDocument::shapeTexts() const
{
    QStringList out;
    for (const Shape& s : d->shapes())
        out << Impl::shapeText(s);
    return out;
}

std::optional<BoxSize> DocxDocument::shapeSize(int shape) const
{
    // Indexes shapes in document order, the same order shapeTexts lists them.
    const auto all = d->shapes();
    if (shape < 0 || shape >= all.size())
        return std::nullopt;
    return d->sizeOf(all[shape]);
}

int DocxDocument::pictureCount() const
{
    // Counts every picture anywhere in the main part, those this class placed included.
    return int(d->doc.select_nodes("//pic:pic").size());
}

}  // namespace vantor::office
