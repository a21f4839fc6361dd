/*
 * Builds the splash window: a fixed-size frameless frame with a raised inner panel holding a drawn
 * pedigree logo, a title, a platform line, the program's version and the maker's notice, centred
 * on the primary screen. A click on the window or on any of its labels (caught by the event
 * filter) and any key pressed while it has focus all go to Unload_Splash. Unload_Splash emits
 * unloaded once and closes the window, and WA_DeleteOnClose then deletes it.
 */
#include "shell/fmSplash.h"
#include "foundation/FormLayout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVersionNumber>

namespace vantor::shell {

namespace {

using form::px;

// The logo: a small pedigree tree (one animal, its two parents and four
// grandparents) on a green field.
QPixmap drawLogo(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xdf, 0xf0, 0xd8));
    g.setColorAt(1, QColor(0x8c, 0xc0, 0x7a));
    p.fillRect(pm.rect(), g);

    const double w = size.width(), h = size.height();
    auto box = [&](double cx, double cy, const QColor& c) {
        const QRectF r(cx - w * 0.09, cy - h * 0.06, w * 0.18, h * 0.12);
        p.setPen(QPen(QColor(0x20, 0x40, 0x20), 1.5));
        p.setBrush(c);
        p.drawRoundedRect(r, 3, 3);
    };
    // The tree is laid out in three columns at 15%, 50% and 85% of the width. Each parent box sits
    // midway between its two grandparents' rows: for a height of 140 the rows are 19.6, 53.2, 86.8
    // and 120.4, so the upper parent is at 36.4. The lines are drawn first so that the boxes cover
    // their ends.
    const double x0 = w * 0.15, x1 = w * 0.5, x2 = w * 0.85;
    const double ys[4] = {h * 0.14, h * 0.38, h * 0.62, h * 0.86};
    p.setPen(QPen(QColor(0x20, 0x40, 0x20), 2));
    for (int i = 0; i < 2; ++i) {
        const double yp = (ys[2 * i] + ys[2 * i + 1]) / 2;
        p.drawLine(QPointF(x0, h * 0.5), QPointF(x1, yp));
        p.drawLine(QPointF(x1, yp), QPointF(x2, ys[2 * i]));
        p.drawLine(QPointF(x1, yp), QPointF(x2, ys[2 * i + 1]));
    }
    box(x0, h * 0.5, QColor(0xff, 0xe0, 0x80));
    box(x1, (ys[0] + ys[1]) / 2, QColor(0x9c, 0xc8, 0xf0));
    box(x1, (ys[2] + ys[3]) / 2, QColor(0xf4, 0xb0, 0xc8));
    for (int i = 0; i < 4; ++i)
        box(x2, ys[i], i % 2 == 0 ? QColor(0x9c, 0xc8, 0xf0) : QColor(0xf4, 0xb0, 0xc8));
    return pm;
}

// The SansSerif hint lets Qt's font matching pick a sans-serif face when the named family is not
// installed.
QFont makeFont(const QString& family, double points, bool bold, bool italic = false)
{
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

fmSplash::fmSplash(QWidget* parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmSplash"));
    // The window deletes itself once closed, so anything holding a pointer to it must let go of it
    // when unloaded is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(7290), px(4170));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    setAutoFillBackground(true);
    // Without this focus policy the window would not get the key presses that close it.
    setFocusPolicy(Qt::StrongFocus);

    // The frame that fills the window.
    auto* Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Frame1->setGeometry(px(120), px(120), width() - 2 * px(120), height() - 2 * px(120));
    // Clicks on the panel and the labels reach them before the splash; this filter, and the one
    // set on each label below, passes those presses to Unload_Splash.
    Frame1->installEventFilter(this);

    imgLogo = new QLabel(Frame1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(px(240), px(300), px(2100), px(2100));
    imgLogo->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgLogo->setScaledContents(true);
    // The pixmap is drawn at the label's own size, so the scaled contents show it without
    // stretching.
    imgLogo->setPixmap(drawLogo(imgLogo->size()));

    Label1 = new QLabel(QStringLiteral("Pedigree and Livestock Management System (including Colour Genetics)"),
                        Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(px(2520), px(120), px(4320), px(1320));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFont(makeFont(QStringLiteral("Comic Sans MS"), 14.25, true, true));

    lblPlatform = new QLabel(QStringLiteral("Linux"), Frame1);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    lblPlatform->setGeometry(px(2520), px(1500), px(4320), px(840));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPlatform->setWordWrap(true);
    lblPlatform->setFont(makeFont(QStringLiteral("Arial"), 14.25, true));
    lblPlatform->setStyleSheet(QStringLiteral("color: #000080;"));

    // No geometry is set here: Form_Load sizes and places this label once its text is known.
    lblVersion = new QLabel(Frame1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setFont(makeFont(QStringLiteral("Arial"), 12, true));

    lblWarning = new QLabel(Frame1);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setGeometry(px(240), px(2760), Frame1->width() - 2 * px(240), px(900));
    lblWarning->setWordWrap(true);
    lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblWarning->setFont(makeFont(QStringLiteral("Arial"), 8, false));

    for (QLabel* l : {imgLogo, Label1, lblPlatform, lblVersion, lblWarning})
        l->installEventFilter(this);

    Form_Load();

    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QString fmSplash::Version_Text(const QString& applicationVersion)
{
    // Missing parts of the version read as 0, so "2.1" gives "Version 2.1.0".
    const QVersionNumber v = QVersionNumber::fromString(applicationVersion);
    return QStringLiteral("Version %1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

QString fmSplash::Notice_Text()
{
    return QStringLiteral(
        "Warning: this program is protected by copyright law. Copying or passing it on "
        "without the maker's permission is not allowed.");
}

void fmSplash::Form_Load()
{
    lblVersion->setText(Version_Text(QCoreApplication::applicationVersion()));
    // Sized to its text, right edge under the platform line.
    lblVersion->adjustSize();
    const int right = lblPlatform->geometry().right();
    // QRect::right() is left + width - 1, hence the + 1. For example, with the platform line at x
    // 168 and width 288, its right edge is 455, and a version label 100 wide is moved to x 356, so
    // that it spans 356 to 455.
    lblVersion->move(right - lblVersion->width() + 1, px(2400));
    lblWarning->setText(Notice_Text());
    update();
}

void fmSplash::Unload_Splash()
{
    // Several routes can call this (a filter, a key, the main window). The flag makes the signal
    // fire once and keeps a second close from running.
    if (unloaded_)
        return;
    unloaded_ = true;
    emit unloaded();
    close();
}

void fmSplash::mousePressEvent(QMouseEvent*)
{
    Unload_Splash();
}

void fmSplash::keyPressEvent(QKeyEvent*)
{
    Unload_Splash();
}

bool fmSplash::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        Unload_Splash();
        // The press is consumed, so the label or panel under it does not handle it further.
        return true;
    }
    return QFrame::eventFilter(watched, e);
}

}  // namespace vantor::shell
