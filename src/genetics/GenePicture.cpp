/*
 * Holds the symbols in the order given and repaints on each change; painting sets them on one
 * line, each symbol's first character in the widget's font and its further characters 4 points
 * smaller.
 */
#include "genetics/GenePicture.h"

#include <QFontMetrics>
#include <QPainter>

namespace vantor::genetics {

GenePicture::GenePicture(QWidget* parent) : QWidget(parent) {}

void GenePicture::clear()
{
    symbols_.clear();
    update();
}

void GenePicture::Print_Allele(const QString& symbol)
{
    symbols_ << symbol;
    update();
}

QSize GenePicture::sizeHint() const { return {229, 25}; }

void GenePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont big = font();
    QFont small = big;
    // A font sized in pixels reports a point size of -1, so both parts of a symbol then keep one
    // size.
    if (big.pointSizeF() > 0)
        small.setPointSizeF(std::max(1.0, big.pointSizeF() - 4));
    const QFontMetrics fmBig(big);
    // 15 twips in from the left, the line centred 15 twips above the middle.
    double x = 1;
    const double top = (height() - fmBig.height()) / 2.0 - 1;
    for (const QString& s : symbols_) {
        for (int i = 0; i < s.size(); ++i) {
            const QFont& f = i == 0 ? big : small;
            p.setFont(f);
            const QFontMetrics fm(f);
            const QString ch = s.mid(i, 1);
            // The baseline is top plus each font's own ascent, so the characters' tops line up and
            // the smaller ones sit raised.
            p.drawText(QPointF(x, top + fm.ascent()), ch);
            x += fm.horizontalAdvance(ch);
        }
    }
}

}  // namespace vantor::genetics
