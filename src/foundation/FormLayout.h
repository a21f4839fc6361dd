#pragma once
// Small helpers for laying out the program's windows from their design
// sizes, which are kept in twips (15 twips to a pixel at 96 dpi), and the
// window font.
//
//   resize(form::px(4800), form::px(3600));
//   label->setGeometry(form::twips(120, 240, 1800, 285));
//   setFont(form::sansSerif(8.25));

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>

namespace vantor::form {

// Twips to pixels.
constexpr int px(int twips) { return twips / 15; }

// A rectangle given in twips, in pixels.
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

// The windows' sans-serif font at `points`: "MS Sans Serif" where it is
// installed, else Liberation Sans or Arial.
inline QFont sansSerif(double points, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A command button of a window's button bar: the bar's standard size
// (1215 x 495 twips) at `left`, 60 twips down; never the default button.
inline QPushButton* barButton(QWidget* bar, const char* name, const char* caption, const char* tip, int left)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), bar);
    b->setObjectName(QString::fromLatin1(name));
    if (tip)
        b->setToolTip(QString::fromUtf8(tip));
    b->setAutoDefault(false);
    b->setGeometry(twips(left, 60, 1215, 495));
    return b;
}

// Moves the window `w` so that it is centred on its screen's work area,
// whatever its parent (call it as it is shown).
inline void centreOnScreen(QWidget& w)
{
    if (QScreen* s = w.screen()) {
        QRect frame = w.frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        w.move(frame.topLeft());
    }
}

}  // namespace vantor::form
