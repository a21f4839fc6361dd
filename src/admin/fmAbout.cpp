/*
 * Builds the about dialog at fixed design positions, with a logo painted in code, and lets its
 * System Info button show information about the machine. The constructor places every control;
 * then Form_Load fills the texts, attaches the resizer and fixes the size, in that order. The
 * button goes through StartSysInfo, which first tries an external program named by machine-wide
 * values. Failing that, it shows the facts from systemInformation in a SystemInfoWindow, or else a
 * message. The readers and the starter are passed in as functions, so the static helpers can run
 * with other readers and without a window.
 */
#include "admin/fmAbout.h"

#include "admin/SystemInfoWindow.h"

#include "foundation/ClsResizer.h"
#include "foundation/FormLayout.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVersionNumber>

namespace vantor::admin {

namespace {

using form::px;
using form::twips;

// The designed family first, then its metric twin on this system.
QFont makeFont(const QString& family, double points, bool bold, bool italic = false)
{
    // Each family is tried in turn, and the sans-serif hint picks a face when none of them is
    // installed.
    QFont f;
    f.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The logo: the program's name beside a small pedigree tree.
QPixmap drawLogo(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x2c));
    g.setColorAt(1, QColor(0x5a, 0x9a, 0x4c));
    p.fillRect(pm.rect(), g);

    const double h = size.height();
    // The tree takes a width of 1.1 times the height: for a 53 px logo its three columns stand at
    // x 10, about 36 and about 62.
    const double treeW = h * 1.1;
    auto node = [&](double x, double y, const QColor& c) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x - 6, y - 4, 12, 8), 2, 2);
    };
    p.setPen(QPen(QColor(0xe8, 0xf4, 0xe0), 1.5));
    const double x0 = 10, x1 = 10 + treeW * 0.45, x2 = 10 + treeW * 0.9;
    // Grandparents sit at 14, 38, 62 and 86 percent of the height; each parent sits midway between
    // its pair, the sire above, the dam below.
    const double ys[4] = {h * 0.14, h * 0.38, h * 0.62, h * 0.86};
    const double yp[2] = {(ys[0] + ys[1]) / 2, (ys[2] + ys[3]) / 2};
    // The lines are drawn before the nodes, so every node covers the ends of its lines.
    for (int i = 0; i < 2; ++i) {
        p.drawLine(QPointF(x0, h / 2), QPointF(x1, yp[i]));
        p.drawLine(QPointF(x1, yp[i]), QPointF(x2, ys[2 * i]));
        p.drawLine(QPointF(x1, yp[i]), QPointF(x2, ys[2 * i + 1]));
    }
    const QColor sire(0x9c, 0xc8, 0xf0), dam(0xf4, 0xb0, 0xc8);
    node(x0, h / 2, QColor(0xff, 0xe0, 0x80));
    node(x1, yp[0], sire);
    node(x1, yp[1], dam);
    // Even rows are sire grandparents and odd rows dam grandparents, alternating the two colours.
    for (int i = 0; i < 4; ++i)
        node(x2, ys[i], i % 2 == 0 ? sire : dam);

    const QRectF textArea(x2 + 10, 0, size.width() - x2 - 14, h);
    QFont f = makeFont(QStringLiteral("Liberation Serif"), 20, true, true);
    // Replacing the families makes the fallback a serif face instead of the sans-serif ones
    // makeFont lists.
    f.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
    // The largest size at which the name fits beside the tree.
    for (int pixels = int(h * 0.55); pixels > 6; --pixels) {
        f.setPixelSize(pixels);
        if (QFontMetricsF(f).horizontalAdvance(QStringLiteral("Vantor")) <= textArea.width())
            break;
    }
    // When no size fits, the last one tried, 7 px, is the one used.
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(textArea, Qt::AlignCenter, QStringLiteral("Vantor"));
    return pm;
}

// Draws a 2 px plain horizontal line in the given colour, which the frame takes from its palette's
// WindowText role.
QFrame* line(QWidget* parent, const QString& name, const QRect& geometry, const QColor& colour)
{
    auto* l = new QFrame(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
    l->setLineWidth(2);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setGeometry(geometry);
    return l;
}

}  // namespace

fmAbout::fmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About Vantor"));
    setSizeGripEnabled(false);
    // The window opens at its design size of 5685 by 2400, converted by px; Form_Load then fixes
    // that size.
    resize(px(5685), px(2400));

    pbicon = new QLabel(this);
    pbicon->setObjectName(QStringLiteral("pbicon"));
    pbicon->setGeometry(twips(60, 60, 2115, 795));
    // The logo is drawn for the label's size right after its geometry is set, so the pixmap
    // matches it exactly.
    pbicon->setPixmap(drawLogo(pbicon->size()));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(twips(2355, 75, 3180, 525));
    lblTitle->setFont(makeFont(QStringLiteral("Arial"), 11.25, true, true));
    lblTitle->setWordWrap(true);
    lblTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTitle->setStyleSheet(QStringLiteral("color: #000000;"));

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twips(2355, 660, 3225, 270));
    lblVersion->setFont(makeFont(QStringLiteral("MS Sans Serif"), 9.75, true));

    lblDescription = new QLabel(Description_Text(), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setGeometry(twips(135, 1020, 5430, 300));
    lblDescription->setAlignment(Qt::AlignCenter);
    lblDescription->setFont(makeFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    lblDescription->setStyleSheet(QStringLiteral("color: #000080;"));

    // A sunken separator: a grey line with a white one just below it.
    Line1[1] = line(this, QStringLiteral("Line1_1"), QRect(px(120), px(1380) - 1, px(5580) - px(120), 2),
                    QColor(0x80, 0x80, 0x80));
    // The white line is 33 design units below the grey one; each rectangle is moved up a pixel so
    // its 2 px height centres on the design position.
    Line1[0] = line(this, QStringLiteral("Line1_0"), QRect(px(120), px(1413) - 1, px(5595) - px(120), 2),
                    Qt::white);

    // The legal warning, left of the buttons under the separator.
    lblDisclaimer = new QLabel(Warning_Text(), this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(twips(135, 1500, 4050, 780));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setFont(makeFont(QStringLiteral("MS Sans Serif"), 8.25, false));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips(4305, 1500, 1260, 345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &fmAbout::CmdOk_Click);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips(4305, 1905, 1245, 345));
    // Enter presses it while it has the focus, as it does any button.
    cmdSysInfo->setAutoDefault(true);
    connect(cmdSysInfo, &QPushButton::clicked, this, &fmAbout::cmdSysInfo_Click);

    Form_Load();
}

void fmAbout::Form_Load()
{
    setWindowTitle(Caption_Text(ui::appTitle()));
    lblVersion->setText(Version_Text(QCoreApplication::applicationVersion()));
    lblTitle->setText(Product_Name());

    // Attached with the design size 5685 by 2400; when it returns null, no hook is connected and
    // the logo is not moved back.
    fResize = MStock::Init_Form_Resizer(*this, 5685, 2400);
    if (fResize) {
        // The resizer lays the window out once while it is attached; the logo
        // goes back to its design place and is left out of every later layout.
        connect(fResize, &ClsResizer::PreResize, this, &fmAbout::fresize_preresize);
        pbicon->setGeometry(twips(60, 60, 2115, 795));
    }
    // A fixed border: the size the window opens at is the size it keeps.
    setFixedSize(size());
}

void fmAbout::fresize_preresize(QWidget* obj, bool& cancelupdate)
{
    // Only the logo is kept out of the resizer's updates, so its pixmap, painted for its design
    // size, is never stretched or moved.
    if (obj && obj->objectName() == QLatin1String("pbicon"))
        cancelupdate = true;
}

// OK, Enter and Escape all close the window.
void fmAbout::CmdOk_Click() { accept(); }

// Uses this system's settings reader, process starter and fact reader, with this window as the
// parent of whatever is shown.
void fmAbout::cmdSysInfo_Click() { StartSysInfo(Machine_Value, Start_Program, readSystemInfo, this); }

QString fmAbout::Caption_Text(const QString& appTitle) { return QStringLiteral("About ") + appTitle; }

QString fmAbout::Version_Text(int major, int minor, int revision)
{
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString fmAbout::Version_Text(const QString& applicationVersion)
{
    // Parses the dotted numbers, so "1.07.8" gives 1, 7 and 8 and "Version 1.7.8"; a part that is
    // missing, or text that is not a version, gives 0.
    const QVersionNumber v = QVersionNumber::fromString(applicationVersion);
    return Version_Text(v.majorVersion(), v.minorVersion(), v.microVersion());
}

QString fmAbout::Product_Name() { return QStringLiteral("Vantor Livestock Management System"); }

QString fmAbout::Description_Text() { return QStringLiteral("For Linux"); }

QString fmAbout::Warning_Text()
{
    return QStringLiteral(
        "Warning: this program is protected by copyright law. Copying it or passing it on, in whole or in "
        "part, without the maker's permission is not allowed.");
}

std::optional<QString> fmAbout::Machine_Value(const QString& keyName, const QString& valueName)
{
    // Names are compared without regard to case and the first match wins; no match gives nullopt.
    for (const auto& [key, value] : settings::GetAllMachineSettings(keyName)) {
        if (key.compare(valueName, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool fmAbout::Start_Program(const QString& program)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {});
}

bool fmAbout::GetKeyValue(const QString& KeyName, const QString& SubKeyRef, QString& KeyVal,
                          const MachineValueReader& reader)
{
    // A null reader counts as an absent value.
    std::optional<QString> value = reader ? reader(KeyName, SubKeyRef) : std::nullopt;
    // The value must fit a buffer of 1024 characters with its terminating NUL.
    if (!value || value->size() > 1023 + (value->endsWith(QChar(0)) ? 1 : 0)) {
        KeyVal.clear();
        return false;
    }
    // E.g. 1024 characters ending in NUL pass the check and are stored as 1023; 1024 without a NUL
    // are refused.
    if (value->endsWith(QChar(0)))
        value->chop(1);
    KeyVal = *value;
    return true;
}

QList<SystemFact> fmAbout::readSystemInfo(const QWidget* near)
{
    return systemInformation(SystemSources::thisSystem(near));
}

bool fmAbout::StartSysInfo(const MachineValueReader& reader, const ProgramStarter& start,
                           const SystemFactsReader& facts, QWidget* parent)
{
    QString program;
    QString folder;
    // The first value names the program itself; only when it is absent is the folder value read.
    if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"),
                    program, reader)) {
        // program named by the value
    } else if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), folder, reader)) {
        // The file must exist as a regular file in that folder; otherwise the program stays empty
        // and no start is tried.
        const QFileInfo exe(QDir(folder), QStringLiteral("MSINFO32.EXE"));
        program = exe.isFile() ? exe.filePath() : QString();
    }
    // A null starter, or a start that fails, falls through to the built-in information.
    if (!program.isEmpty() && start && start(program))
        return true;
    // No such program here: what the system tells about itself instead.
    const QList<SystemFact> found = facts ? facts(parent) : QList<SystemFact>();
    if (!found.isEmpty()) {
        // The window lives on the stack and ends when this function returns.
        SystemInfoWindow window(found, parent);
        ui::ShowModal(QStringLiteral("SystemInfoWindow"), window);
        return true;
    }
    // A null fact reader also ends here, as it yields an empty list.
    ui::MsgBox(QStringLiteral("System Information Is Unavailable At This Time"), ui::vbOKOnly);
    return false;
}

void fmAbout::registerWindow()
{
    // The launcher gets a factory that makes a new about window over the parent it passes.
    ui::WindowRegistry::add(QStringLiteral("fmAbout"), QStringLiteral("About Vantor"),
                            [](QWidget* parent) -> QDialog* { return new fmAbout(parent); });
}

}  // namespace vantor::admin
