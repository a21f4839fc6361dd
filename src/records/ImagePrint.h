#pragma once
// Pictures of an animal: loading a picture file at the size it is shown in,
// with its natural size (from its own resolution, 96 dots per inch when it
// records none) and the reason when it cannot be read, fitting a size into an area, and the two
// printouts of the images window (one picture on a page, and every picture
// six to a page).

#include "foundation/MStockPrint.h"
#include "records/RecordBooks.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace vantor::print {
class PrintSurface;
}

namespace vantor::records {

enum class ImageLoad { Loaded = 0, Missing = 1, InvalidFormat = 2, Failed = 3 };

struct LoadedImage {
    ImageLoad state = ImageLoad::Failed;
    QImage image;   // at most the size asked for
    QSize natural;  // the file's pixels at 96 dots per inch
};

// The picture file decoded scaled down (never up) to fit inside `fit`
// pixels and turned as the file says; its natural size is the file's own,
// turned. Safe to call off the windows' thread; `stop`, when given and set
// meanwhile, ends a long decoding early (Failed).
LoadedImage loadImage(const QString& path, QSize fit, const std::atomic<bool>* stop = nullptr);

// The picture that stands in for one that cannot be loaded.
QImage notFoundImage();

// A size fitted into an area: unchanged when it fits, else scaled down by
// the larger ratio, keeping its proportions; never enlarged.
QSize fitInside(const QSize& natural, const QSize& area);

// Both printouts are drawn beside the window of `where` (the pictures
// decoded there at the size they are printed, the job's line moving as each
// is read); Esc, the window's close and the end stop them, and nothing is
// printed then. Each returns at once; `ended` runs on the windows' thread
// once the job has ended: false when it was not printed (a failure is
// reported once).

// One picture on a page: heading, centred title and rule, the picture at
// most 200 mm high, the comments under "Caption".
void Print_Image_Page(print::PrintSurface& p, const ImageRow& image, const MStock::PrintoutJob& where = {},
                      std::function<void(bool printed)> ended = {});

// Every picture, six to a page in three rows of two framed cells, each
// picture fitted inside its cell, a job step each.
void Print_All_Images(print::PrintSurface& p, const std::vector<ImageRow>& images,
                      const MStock::PrintoutJob& where = {}, std::function<void(bool printed)> ended = {});

}  // namespace vantor::records
