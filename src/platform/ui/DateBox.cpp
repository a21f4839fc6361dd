#include "platform/ui/DateBox.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace vantor::ui {

namespace {
// Characters with a meaning in Qt's input masks; literal ones need a '\'.
bool isQtMaskChar(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;").contains(c);
}

// The program's placeholder characters and Qt's optional counterparts
// (optional, so a half-typed date can be left and corrected later).
QChar qtPlaceholder(QChar c)
{
    switch (c.unicode()) {
    case '#': case '9': return '0';
    case '?': return 'a';
    case 'A': case 'a': return 'n';
    case '&': case 'C': return 'x';
    default: return QChar();
    }
}
}  // namespace

DateBox::DateBox(QWidget* parent) : DateBox(QStringLiteral("##/##/####"), parent) {}

DateBox::DateBox(const QString& mask, QWidget* parent) : QLineEdit(parent)
{
    setDateMask(mask);
}

QString DateBox::toQtMask(const QString& mask)
{
    if (mask.isEmpty())
        return {};
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == '\\' && i + 1 < mask.size()) {
            const QChar lit = mask[++i];
            if (isQtMaskChar(lit))
                out += '\\';
            out += lit;
        } else if (const QChar p = qtPlaceholder(c); !p.isNull()) {
            out += p;
        } else if (c == '>' || c == '<') {
            out += c;
        } else {
            if (isQtMaskChar(c))
                out += '\\';
            out += c;
        }
    }
    return out + QStringLiteral(";_");
}

QString DateBox::emptyTextFor(const QString& mask)
{
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == '\\' && i + 1 < mask.size())
            out += mask[++i];
        else if (!qtPlaceholder(c).isNull())
            out += '_';
        else if (c != '>' && c != '<')
            out += c;
    }
    return out;
}

void DateBox::setDateMask(const QString& mask)
{
    mask_ = mask;
    setInputMask(toQtMask(mask));
}

void DateBox::configure(const QString& mask, int maxLength, int widthTwips)
{
    setDateMask(mask);
    if (maxLength > 0 && mask.isEmpty())
        setMaxLength(maxLength);
    if (widthTwips > 0)
        setWidthTwips(widthTwips);
}

void DateBox::setWidthTwips(int twips)
{
    resize(twips / 15, height());
}

QString DateBox::text() const
{
    return displayText();
}

void DateBox::setText(const QString& value)
{
    if (value.isEmpty() || value == emptyText()) {
        QLineEdit::clear();
        return;
    }
    if (adapter_ && !fitsMask(value))
        QLineEdit::setText(adapter_(value));
    else
        QLineEdit::setText(value);
}

bool DateBox::fitsMask(const QString& value) const
{
    if (mask_.isEmpty())
        return true;
    const QString empty = emptyText();
    if (value.size() != empty.size())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const bool place = empty.at(i) == QLatin1Char('_');
        if (place ? !value.at(i).isDigit() : value.at(i) != empty.at(i))
            return false;
    }
    return true;
}

QString DateBox::emptyText() const
{
    return emptyTextFor(mask_);
}

int DateBox::firstEmptyPosition() const
{
    const QString shown = displayText();
    const QString empty = emptyText();
    for (qsizetype i = 0; i < shown.size() && i < empty.size(); ++i)
        if (empty.at(i) == QLatin1Char('_') && shown.at(i) == QLatin1Char('_'))
            return int(i);
    return int(shown.size());
}

void DateBox::moveToFirstEmpty()
{
    if (mask_.isEmpty() || hasSelectedText())
        return;
    const int first = firstEmptyPosition();
    if (cursorPosition() > first)
        setCursorPosition(first);
}

void DateBox::mousePressEvent(QMouseEvent* e)
{
    // The press that gave the box the keyboard has selected the date: it
    // places no cursor (the focus comes before the press it came with).
    if (pressEntered_ && e->button() == Qt::LeftButton) {
        if (isEmpty())
            moveToFirstEmpty();
        else
            selectAll();  // as it stands now, also when a rule filled it as it was entered
        e->accept();
        return;
    }
    pressEntered_ = false;
    QLineEdit::mousePressEvent(e);
    moveToFirstEmpty();
}

void DateBox::mouseMoveEvent(QMouseEvent* e)
{
    // A hand's small slip while that press is held selects no part instead.
    if (pressEntered_ && (e->buttons() & Qt::LeftButton)) {
        e->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(e);
}

void DateBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressEntered_ = false;
    QLineEdit::mouseReleaseEvent(e);
    moveToFirstEmpty();
}

void DateBox::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    const Qt::FocusReason reason = e->reason();
    const bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    pressEntered_ = selectsOnEntry_ && reason == Qt::MouseFocusReason;
    if (selectsOnEntry_ && byUser && !isEmpty())
        selectAll();
    else if (reason == Qt::MouseFocusReason)
        moveToFirstEmpty();
    else if (selectsOnEntry_ && reason == Qt::ActiveWindowFocusReason && awayInOtherProgram_ &&
             rect().contains(mapFromGlobal(QCursor::pos())))
        activatedUnderPointer();
    awayInOtherProgram_ = false;
}

void DateBox::activatedUnderPointer()
{
    // The window came back with the box keeping its keyboard, the pointer
    // on the box: the click that brought it back is a first click, and
    // selects the date as one does. The press follows the activation (it
    // is then taken as the press that entered the box), or, where the
    // window manager gave the press first, is still held.
    pressEntered_ = true;
    if (QApplication::mouseButtons() & Qt::LeftButton) {
        if (isEmpty())
            moveToFirstEmpty();
        else
            selectAll();
    }
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // A key before any press: the window came back by the keyboard.
    pressEntered_ = false;
    QLineEdit::keyPressEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    pressEntered_ = false;
    // The keyboard went to another program, not to a window of this one
    // (a message box, which gives it back when answered).
    awayInOtherProgram_ = e->reason() == Qt::ActiveWindowFocusReason && !QApplication::activeWindow();
    QLineEdit::focusOutEvent(e);
}

NumberBox::NumberBox(int places, QWidget* parent)
    : DateBox(QString(places, QLatin1Char('#')), parent), places_(places)
{
}

QString NumberBox::number() const
{
    QString digits;
    for (const QChar c : displayText())
        if (c.isDigit())
            digits += c;
    return digits;
}

void NumberBox::setNumber(const QString& value)
{
    QString digits;
    for (const QChar c : value) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    const QString mask(std::max(places_, int(digits.size())), QLatin1Char('#'));
    if (mask != dateMask())
        setDateMask(mask);
    setText(digits);
}

}  // namespace vantor::ui
