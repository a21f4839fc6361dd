/*
 * Checks a PDF in two ways. pdfIsWhole reads only the header, the last 1024 bytes and what stands
 * at the cross-reference offset given there. pdfHasPages tokenizes every byte with Scanner, which
 * records in a shared PageTree whether a root Pages dictionary (one without /Parent) and any Page
 * dictionary appear, and the root's numeric /Count. Object streams whose only filter is
 * FlateDecode, with no predictor, are inflated and read by a nested Scanner. That Scanner shares
 * the tree and one 64 MiB inflate budget, so pages inside such streams count the same as pages
 * outside them.
 */
#include "platform/print/PdfCheck.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <zlib.h>

namespace vantor::print {

namespace {

// What the objects read of a PDF tell of its page tree.
struct PageTree {
    // Set by any dictionary with /Type /Pages and no /Parent key, whatever its /Count holds.
    bool rootSeen = false;
    std::optional<qint64> rootCount;  // the last root's /Count, when written as a number
    bool pageSeen = false;            // a /Type /Page dictionary
};

// Deeper nesting of arrays and dictionaries than this is no document's.
constexpr int kMaxDepth = 64;
// The most that the object streams of one file may inflate to, together.
constexpr qsizetype kMaxInflated = qsizetype(64) << 20;

bool isWhite(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// strchr also finds the string's own terminating NUL, so NUL is excluded first; isWhite counts it
// as white space instead.
bool isDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }

struct Token {
    enum Kind { End, DictOpen, DictClose, ArrayOpen, ArrayClose, Name, Number, Other } kind = End;
    QByteArray text;  // a name without its slash (#xx decoded), a number, a keyword
};

// A value as far as the page check needs it.
struct Value {
    // Reference is kept apart from Integer so that /Count 5 0 R is never read as a count of 5.
    enum Kind { Other, Name, Integer, Reference, Array, Dictionary } kind = Other;
    QByteArray name;           // Name
    qint64 integer = 0;        // Integer
    // Only names standing directly in the array are kept; names inside nested arrays are dropped.
    QList<QByteArray> names;   // Array: the names it holds
    // Taken from the dictionary's own /Predictor, so /DecodeParms << /Predictor 12 >> hands 12 to
    // the enclosing stream's entries.
    qint64 predictor = 1;      // Dictionary: its /Predictor
};

// The entries of one dictionary that the check reads.
struct Entries {
    QByteArray type;
    Value count;
    bool parent = false;
    QList<QByteArray> filters;
    qint64 predictor = 1;  // of its /DecodeParms
    // Only a direct integer is kept; an indirect /Length leaves this empty, and the stream's end
    // is then searched for.
    std::optional<qint64> length;
};

// Reads the objects of a PDF (or of an object stream) one token at a time,
// skipping the data of streams and inflating object streams.
class Scanner {
public:
    Scanner(const QByteArray& bytes, PageTree& tree, qsizetype& inflateBudget, bool inObjectStream)
        : d_(bytes.constData()), n_(bytes.size()), tree_(tree), budget_(inflateBudget), inObjectStream_(inObjectStream)
    {
    }

    // Object headers such as 1 0 obj and other keywords come back as Number or Other tokens and
    // are passed by; only dictionaries, arrays and stream data are read.
    void scan()
    {
        for (;;) {
            const Token t = next();
            if (t.kind == Token::End)
                return;
            if (t.kind == Token::DictOpen) {
                const Entries entries = dictionary();
                // When a dictionary is not followed by stream, the position goes back here so the
                // loop reads that token again.
                const qsizetype at = i_;
                const Token after = next();
                if (after.kind == Token::Other && after.text == "stream")
                    stream(entries);
                else
                    i_ = at;
            } else if (t.kind == Token::ArrayOpen) {
                value(t);
            } else if (t.kind == Token::Other && t.text == "stream") {
                stream(Entries{});
            }
        }
    }

private:
    Token next()
    {
        for (;;) {
            while (i_ < n_ && isWhite(d_[i_]))
                ++i_;
            if (i_ < n_ && d_[i_] == '%') {
                while (i_ < n_ && d_[i_] != '\n' && d_[i_] != '\r')
                    ++i_;
                continue;
            }
            break;
        }
        if (i_ >= n_)
            return {};
        const char c = d_[i_];
        // Two in a row open or close a dictionary; a lone '<' starts a hexadecimal string that is
        // skipped to its '>', and a lone '>' is just Other.
        if (c == '<' || c == '>') {
            if (i_ + 1 < n_ && d_[i_ + 1] == c) {
                i_ += 2;
                return {c == '<' ? Token::DictOpen : Token::DictClose, {}};
            }
            if (c == '<')  // a hexadecimal string
                while (i_ < n_ && d_[i_] != '>')
                    ++i_;
            i_ = std::min(i_ + 1, n_);
            return {Token::Other, {}};
        }
        if (c == '[' || c == ']') {
            ++i_;
            return {c == '[' ? Token::ArrayOpen : Token::ArrayClose, {}};
        }
        if (c == '(') {  // a literal string: balanced parentheses, backslash escapes
            // Counts nesting, so (a(b)c) ends at its last ')'. A backslash steps over the next
            // byte, so an escaped parenthesis neither opens nor closes.
            int open = 0;
            for (; i_ < n_; ++i_) {
                if (d_[i_] == '\\')
                    ++i_;
                else if (d_[i_] == '(')
                    ++open;
                else if (d_[i_] == ')' && --open == 0)
                    break;
            }
            i_ = std::min(i_ + 1, n_);
            return {Token::Other, {}};
        }
        if (c == '/') {
            QByteArray name;
            for (++i_; i_ < n_ && !isWhite(d_[i_]) && !isDelimiter(d_[i_]); ++i_) {
                // #xx stands for one byte in two hex digits, so /Pa#67e reads as Page; a '#'
                // without valid hex after it is kept as it is.
                if (d_[i_] == '#' && i_ + 2 < n_) {
                    bool ok = false;
                    const int code = QByteArray(d_ + i_ + 1, 2).toInt(&ok, 16);
                    if (ok) {
                        name += char(code);
                        i_ += 2;
                        continue;
                    }
                }
                name += d_[i_];
            }
            return {Token::Name, name};
        }
        const qsizetype start = i_;
        while (i_ < n_ && !isWhite(d_[i_]) && !isDelimiter(d_[i_]))
            ++i_;
        if (i_ == start) {  // a stray ')', '{' or '}'
            ++i_;
            return {Token::Other, {}};
        }
        QByteArray text(d_ + start, i_ - start);
        const char first = text.at(0);
        // A token is a number when it starts with a digit, sign or dot; keywords such as obj, R,
        // stream or true are Other.
        const bool number = (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.';
        return {number ? Token::Number : Token::Other, text};
    }

    // Consumes the whole value that begins with t, so the caller goes on after it. Only names,
    // integers, references, an array's names and a dictionary's predictor are kept.
    Value value(const Token& t)
    {
        Value v;
        switch (t.kind) {
        case Token::DictOpen: {
            const Entries inner = dictionary();
            v.kind = Value::Dictionary;
            v.predictor = inner.predictor;
            break;
        }
        case Token::ArrayOpen:
            v.kind = Value::Array;
            // Nesting past kMaxDepth moves the position to the end of input, so every enclosing
            // loop and the scan itself stop.
            if (++depth_ > kMaxDepth) {
                i_ = n_;
                break;
            }
            for (Token e = next(); e.kind != Token::ArrayClose && e.kind != Token::End; e = next()) {
                const Value element = value(e);
                if (element.kind == Value::Name)
                    v.names << element.name;
            }
            --depth_;
            break;
        case Token::Name:
            v.kind = Value::Name;
            v.name = t.text;
            break;
        case Token::Number: {
            bool ok = false;
            v.integer = t.text.toLongLong(&ok);
            if (!ok)
                break;
            v.kind = Value::Integer;
            // "n g R" refers to another object.
            const qsizetype at = i_;
            const Token generation = next();
            if (generation.kind == Token::Number && next().text == "R")
                v.kind = Value::Reference;
            else
                i_ = at;
            break;
        }
        default:
            break;
        }
        return v;
    }

    // Called just after '<<'; reads up to the matching '>>' or the end of input. The root and Page
    // checks happen here, for dictionaries at any depth.
    Entries dictionary()
    {
        Entries e;
        if (++depth_ > kMaxDepth) {
            i_ = n_;
            return e;
        }
        for (Token key = next(); key.kind != Token::DictClose && key.kind != Token::End; key = next()) {
            if (key.kind != Token::Name) {
                value(key);  // out of place; passed over whole
                continue;
            }
            const Value v = value(next());
            if (key.text == "Type" && v.kind == Value::Name)
                e.type = v.name;
            else if (key.text == "Count")
                e.count = v;
            else if (key.text == "Parent")
                e.parent = true;
            else if (key.text == "Filter")
                e.filters = v.kind == Value::Name ? QList<QByteArray>{v.name} : v.names;
            else if (key.text == "DecodeParms")
                e.predictor = v.predictor;
            else if (key.text == "Predictor" && v.kind == Value::Integer)
                e.predictor = v.integer;
            else if (key.text == "Length" && v.kind == Value::Integer)
                e.length = v.integer;
        }
        --depth_;
        // A later root replaces an earlier one's count; a /Count that is a reference or missing
        // leaves no count.
        if (e.type == "Pages" && !e.parent) {
            tree_.rootSeen = true;
            tree_.rootCount = e.count.kind == Value::Integer ? std::optional<qint64>(e.count.integer) : std::nullopt;
        } else if (e.type == "Page") {
            tree_.pageSeen = true;
        }
        return e;
    }

    // The data after "stream": passed over, or read as objects when it is
    // an object stream that can be inflated.
    void stream(const Entries& entries)
    {
        // The end of line after the stream keyword may be CR LF or LF alone.
        if (i_ < n_ && d_[i_] == '\r')
            ++i_;
        if (i_ < n_ && d_[i_] == '\n')
            ++i_;
        const qsizetype start = i_;
        qsizetype end = -1;
        // /Length is trusted only when it stays inside the data and endstream follows it after
        // white space: with start 100 and length 50, the check begins at byte 150. Otherwise the
        // first endstream after the start ends the data, or the end of input when there is none.
        if (entries.length && *entries.length >= 0 && *entries.length <= n_ - start) {
            qsizetype after = start + qsizetype(*entries.length);
            while (after < n_ && isWhite(d_[after]))
                ++after;
            if (QByteArray::fromRawData(d_ + after, n_ - after).startsWith("endstream"))
                end = start + qsizetype(*entries.length);
        }
        if (end < 0) {
            const qsizetype at = QByteArray::fromRawData(d_, n_).indexOf("endstream", start);
            end = at < 0 ? n_ : at;
        }
        i_ = std::min(n_, end + 9);
        const bool deflated = entries.filters == QList<QByteArray>{"FlateDecode"};
        // Only streams at the outer level are inflated, and only when FlateDecode is their sole
        // filter with no predictor; every other stream is just passed over.
        if (entries.type != "ObjStm" || inObjectStream_ || !deflated || entries.predictor > 1)
            return;
        const QByteArray objects = inflate(d_ + start, end - start);
        Scanner(objects, tree_, budget_, true).scan();
    }

    // As much of the deflated data as inflates, within the budget.
    QByteArray inflate(const char* data, qsizetype size)
    {
        QByteArray out;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(std::min<qsizetype>(size, std::numeric_limits<uInt>::max()));
        char chunk[1 << 16];
        int result = Z_OK;
        // Stops at the stream's end, at an error, or when the shared budget is spent; whatever
        // inflated up to then is kept.
        while (result == Z_OK && budget_ > 0) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            // Each round asks for no more than the budget left: with 1000 bytes left, at most 1000
            // come out.
            z.avail_out = uInt(std::min<qsizetype>(sizeof chunk, budget_));
            result = ::inflate(&z, Z_NO_FLUSH);
            const qsizetype got = qsizetype(z.next_out - reinterpret_cast<Bytef*>(chunk));
            out.append(chunk, got);
            budget_ -= got;
            // No output while zlib still reports Z_OK means no progress, and the loop would
            // otherwise run forever.
            if (got == 0 && result == Z_OK)
                break;
        }
        inflateEnd(&z);
        return out;
    }

    const char* d_;
    qsizetype n_;
    qsizetype i_ = 0;
    int depth_ = 0;
    PageTree& tree_;
    qsizetype& budget_;
    bool inObjectStream_;
};

}  // namespace

// Checks structure only: the header, the trailer's startxref and %%EOF, and what stands at the
// offset given.
bool pdfIsWhole(QIODevice& file, QString* why)
{
    auto cutShort = [why] {
        if (why)
            *why = QStringLiteral("it was cut short");
        return false;
    };
    const qint64 size = file.size();
    if (!file.seek(0) || !file.read(5).startsWith("%PDF-")) {
        // Fewer than five bytes counts as cut short rather than as not a PDF.
        if (size < 5)
            return cutShort();
        if (why)
            *why = QStringLiteral("it is not a PDF file");
        return false;
    }
    // The trailer's last lines: "startxref", the offset, "%%EOF".
    constexpr qint64 kTail = 1024;
    if (!file.seek(std::max<qint64>(0, size - kTail)))
        return cutShort();
    const QByteArray tail = file.read(kTail);
    const qsizetype at = tail.lastIndexOf("startxref");
    // trimmed() lets white space after %%EOF pass.
    if (at < 0 || !tail.trimmed().endsWith("%%EOF"))
        return cutShort();
    bool ok = false;
    // Takes the text after the nine letters of startxref up to the next '%':
    // startxref\n12345\n%%EOF gives 12345.
    const qint64 xref = tail.mid(at + 9).split('%').first().trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= size || !file.seek(xref))
        return cutShort();
    const QByteArray table = file.read(64);
    static const QRegularExpression streamObject(QStringLiteral("^\\d+\\s+\\d+\\s+obj\\b"));
    // The offset must start either a classic xref table or an object header, which is how a
    // cross-reference stream begins.
    if (!table.startsWith("xref") && !streamObject.match(QString::fromLatin1(table)).hasMatch())
        return cutShort();
    return true;
}

bool pdfHasPages(const QByteArray& pdf, QString* why)
{
    PageTree tree;
    // One budget serves all object streams of this file together.
    qsizetype budget = kMaxInflated;
    Scanner(pdf, tree, budget, false).scan();
    // A numeric root /Count decides alone, so /Count 0 means no page even when Page dictionaries
    // are present; without one, both a root and a Page dictionary are needed.
    const bool pages = tree.rootCount ? *tree.rootCount > 0 : tree.rootSeen && tree.pageSeen;
    if (!pages && why)
        *why = QStringLiteral("it has no page");
    return pages;
}

}  // namespace vantor::print
