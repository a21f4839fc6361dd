#pragma once
// A .docx document held in memory for merging: text found and replaced in
// the main text and in text boxes, pictures put into text boxes, the result
// saved as a new .docx.
//
// Search order: the paragraphs of the main text (tables included) from the
// start, then the shapes in document order. A shape drawn both ways (the
// DrawingML copy and its VML fallback) is one shape: what is replaced in it
// is replaced in both copies. Text is matched across the runs of one
// paragraph, so a placeholder split by formatting is found; letter case is
// not significant; a match must stand as a whole token ("Gen1.Id" does not
// match the front of "Gen1.Id2"). Values enter the XML as text, never as
// markup. Each replace() changes one occurrence.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantor::office {

struct BoxSize {
    double width = 0;   // points
    double height = 0;
};

class DocxDocument {
public:
    DocxDocument();
    ~DocxDocument();
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    // Reads the package and its main part. False, with a reason, when the
    // file is no readable Word document.
    bool open(const QString& path, QString* error = nullptr);
    bool isOpen() const;

    // True when `text` stands in the main text, or else in a shape that
    // holds text (a text box or an AutoShape with text).
    bool find(const QString& text) const;
    // Replaces the first occurrence in the main text, or else the first in
    // a text box (AutoShapes are left alone); false when there is none.
    bool replace(const QString& text, const QString& value);

    enum class ImageResult {
        NoBox,       // no text box starts with the placeholder
        Placed,      // the box was sized and the picture put in it
        Cleared,     // no picture path: the box was emptied
        Unreadable,  // the picture could not be read; the box was deleted
    };
    // The first text box whose text starts (in any letter case) with
    // `placeholder` gets the picture: a picture larger than the box either
    // way is scaled into it keeping its proportions, and the box takes the
    // picture's size; a smaller one keeps its own size and the box shrinks
    // to it. An empty path empties the box (the next call fills the next).
    ImageResult image(const QString& placeholder, const QString& picturePath);

    // Writes the document as .docx; the target is replaced only once the
    // new file is complete.
    bool save(const QString& path, QString* error = nullptr) const;

    // For checks: the main text's paragraphs, the text of each shape (its
    // paragraphs joined with "\r") with its size, and the pictures placed.
    QStringList paragraphs() const;
    QStringList shapeTexts() const;
    std::optional<BoxSize> shapeSize(int shape) const;
    int pictureCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Width and height in points of a picture file (its pixels at its stored
// resolution, 96 dpi when it stores none); nullopt when it cannot be read.
std::optional<BoxSize> pictureSize(const QString& path);

// The ratio rule: the size a box takes for a picture.
BoxSize fitPicture(BoxSize picture, BoxSize box);

}  // namespace vantor::office
