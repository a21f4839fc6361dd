/*
 * Shows the facts as one read-only, unwrapped text with Copy and OK buttons, and sizes the text
 * box from font measurements so the values line up and the lines fit. The constructor builds the
 * whole window from the facts it is given. copyAll later reads the text back from the box, so what
 * is copied is exactly what is shown.
 */
#include "admin/SystemInfoWindow.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantor::admin {

SystemInfoWindow::SystemInfoWindow(const QList<SystemFact>& facts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SystemInfoWindow"));
    setWindowTitle(QStringLiteral("System Information"));

    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtInfo->setPlainText(systemInformationText(facts));
    // The values line up one tab past the longest label.
    const QFontMetrics fm(txtInfo->font());
    int labelWidth = 0;
    int lineWidth = 0;
    for (const SystemFact& f : facts)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(f.label + QLatin1Char(':')));
    // The tab stop sits two spaces' width past the widest "label:"; e.g. labels up to 70 px and
    // two spaces of 8 px put every value at 78 px.
    const int tab = labelWidth + fm.horizontalAdvance(QStringLiteral("  "));
    txtInfo->setTabStopDistance(tab);
    for (const SystemFact& f : facts)
        lineWidth = std::max(lineWidth, tab + fm.horizontalAdvance(f.value));

    cmdCopy = new QPushButton(QStringLiteral("&Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setAutoDefault(true);
    connect(cmdCopy, &QPushButton::clicked, this, &SystemInfoWindow::copyAll);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtInfo);
    layout->addLayout(buttons);

    // Wide and tall enough for every line without scrolling, on a screen
    // of any size within reason.
    const int frame = 2 * txtInfo->frameWidth() + 2 * int(txtInfo->document()->documentMargin()) + 8;
    // One row more than the facts leaves room below the last line; the width is held between 360
    // and 900 px and the height between 120 and 600, so e.g. 10 facts at 16 px spacing with a 20
    // px frame ask 196 px.
    const int rows = int(facts.size()) + 1;
    txtInfo->setMinimumSize(std::clamp(lineWidth + frame, 360, 900),
                            std::clamp(rows * fm.lineSpacing() + frame, 120, 600));
    txtInfo->setFocus();
}

void SystemInfoWindow::copyAll()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(txtInfo->toPlainText());
}

}  // namespace vantor::admin
