#include "foundation/MStockText.h"

#include "foundation/AppState.h"
#include "foundation/NumberedList.h"
#include "platform/ui/DateBox.h"
#include "platform/ui/MessageService.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>

#include <limits>

namespace vantor::MStock {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Order of the day, month and year fields in a Qt date format: a string of
// three letters from "dMy", e.g. "dMy" for "dd/MM/yyyy".
QString fieldOrder(const QString& format)
{
    QString order;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order.append(c);
    }
    return order;
}

}  // namespace

// ---- Dates -------------------------------------------------------------

int Expand_Two_Digit_Year(int year)
{
    if (year < 0 || year > 99)
        return year;
    return year <= 40 ? 2000 + year : 1900 + year;
}

QDate Parse_Date(const QString& text, const QString& format)
{
    const QString order = fieldOrder(format);
    if (order.size() != 3)
        return {};

    // Three runs of digits; anything between them but the empty-box
    // placeholder separates them.
    QStringList groups;
    QString current;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            current.append(c);
            continue;
        }
        if (c == QLatin1Char('_'))
            return {};
        if (!current.isEmpty()) {
            groups.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        groups.append(current);
    if (groups.size() != 3)
        return {};

    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& g = groups.at(i);
        const int value = g.toInt();
        switch (order.at(i).unicode()) {
        case 'd':
            if (g.size() > 2)
                return {};
            day = value;
            break;
        case 'M':
            if (g.size() > 2)
                return {};
            month = value;
            break;
        default:  // 'y'
            if (g.size() == 3 || g.size() > 4)
                return {};
            year = g.size() <= 2 ? Expand_Two_Digit_Year(value) : value;
            break;
        }
    }
    if (year < 1)
        return {};
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QDate Parse_Date(const QString& text) { return Parse_Date(text, app().DateFormat); }

namespace {

// The years a two-digit year stands for when it is read back.
bool yearInTwoDigitWindow(int year) { return year >= 1941 && year <= 2039; }

}  // namespace

QString Format_Date(const QDate& date, const QString& format)
{
    if (!date.isValid())
        return {};
    // A two-digit year outside the window would read back as another
    // century's ("01.01.00" for 1900): such a year keeps its four digits.
    if (!yearInTwoDigitWindow(date.year()))
        return date.toString(Box_Date_Format(format));
    return date.toString(format);
}

QString Format_Date(const QDate& date) { return Format_Date(date, app().DateFormat); }

QString Box_Date_Format(const QString& format)
{
    // The year field outside quoted literals: a run of 'y'.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (!quoted && c == QLatin1Char('y')) {
            qsizetype run = 0;
            while (i + run < format.size() && format.at(i + run) == QLatin1Char('y'))
                ++run;
            out += QStringLiteral("yyyy");
            i += run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString Box_Date_Format()
{
    // Worked out again only when the date form changes.
    static QString from, boxFormat;
    const QString& format = app().DateFormat;
    if (boxFormat.isNull() || format != from) {
        boxFormat = Box_Date_Format(format);
        from = format;
    }
    return boxFormat;
}

QString Date_Box_Text(const QDate& date)
{
    return date.isValid() ? Format_Date(date, Box_Date_Format()) : app().EmptyDateMask;
}

bool Is_Empty_Date(const QString& boxText)
{
    return boxText.isEmpty() || boxText == app().EmptyDateMask;
}

QDate Iso_To_Date(const QString& iso)
{
    const QString t = iso.trimmed();
    if (t.size() != 10)
        return {};
    return QDate::fromString(t, Qt::ISODate);
}

QString Date_To_Iso(const QDate& date)
{
    if (!date.isValid())
        return {};
    return date.toString(Qt::ISODate);
}

QString Iso_To_Display(const QString& iso) { return Format_Date(Iso_To_Date(iso)); }

QString Display_To_Iso(const QString& text)
{
    if (Is_Empty_Date(text))
        return {};
    return Date_To_Iso(Parse_Date(text));
}

bool Valid_Date(const QString& text)
{
    if (text == app().EmptyDateMask)
        return true;
    if (Parse_Date(text).isValid())
        return true;
    ui::MsgBox(QStringLiteral("Date: ") + text + QStringLiteral(" is not valid"), ui::vbExclamation);
    return false;
}

QString Short_Year_Date(const QString& text)
{
    const qsizetype n = text.size();
    if (n <= 8)
        return text;
    if (n > 10)
        return text.left(8);
    const auto fourDigits = [&](qsizetype at) {
        for (qsizetype i = at; i < at + 4; ++i)
            if (i >= n || !text.at(i).isDigit())
                return false;
        return true;
    };
    const long yearFirst = Leading_Number(text.left(4));
    if (yearFirst >= 1941 && yearFirst <= 2039)
        return text.mid(2);
    const long yearLast = Leading_Number(text.mid(6));
    if (yearLast >= 1941 && yearLast <= 2039)
        return text.left(6) + text.mid(8, 2);
    // Any other four-digit year is kept whole: cut to two digits it would
    // name another century.
    if (fourDigits(0) || (n == 10 && fourDigits(6)))
        return text;
    return text.left(8);
}

void Set_Date_Mask(ui::DateBox& box)
{
    const AppState& s = app();
    box.configure(s.DateMask, int(s.EmptyDateMask.size()), s.DateBoxWidth);
    // Entered by a click or Tab, a date shown is selected whole, so that a
    // date typed replaces it.
    box.setSelectsOnEntry(true);
    // A date written in the display format (perhaps with a two-digit year)
    // is shown with its full year; any other text is left for the box to
    // take as it can, and Valid_Date to refuse.
    box.setTextAdapter([](const QString& text) {
        const QDate date = Parse_Date(text);
        return date.isValid() ? Format_Date(date, Box_Date_Format()) : text;
    });
}

// ---- Text ----------------------------------------------------------------

QString decimalText(double value, int decimals)
{
    QLocale locale;
    if (locale.zeroDigit() == QLatin1String("0")) {
        QString text = QString::number(value, 'f', decimals);
        text.replace(QLatin1Char('.'), locale.decimalPoint());
        return text;
    }
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString percentText(double percent)
{
    return decimalText(percent, 2) + QLatin1Char('%');
}

long Leading_Number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    long value = 0;
    constexpr long maxValue = std::numeric_limits<long>::max();
    for (; i < text.size() && isAsciiDigit(text.at(i)); ++i) {
        const int digit = text.at(i).unicode() - '0';
        if (value > (maxValue - digit) / 10)
            return maxValue;
        value = value * 10 + digit;
    }
    return value;
}

int Signed_Leading_Number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]) && value < 100000; ++i)
        value = value * 10 + (text[i].unicode() - '0');
    return int(negative ? -value : value);
}

QString Wildcard_Text(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QLatin1Char('*') + text + QLatin1Char('*');
}

QString Sql_Quote(const QString& text)
{
    QString upper = text.toUpper();
    return upper.replace(QLatin1Char('\''), QStringLiteral("''"));
}

void Add_Search_Criterion(const QString& field, const QString& value, const QString& op)
{
    QString v = trimBlanks(value);
    if (v.isEmpty())
        return;
    QString& criteria = app().SearchCriteria;
    if (!criteria.isEmpty())
        criteria += QStringLiteral(" And ");
    if (v == QLatin1String("*"))
        v = QStringLiteral("**");
    criteria += field + QLatin1Char(' ') + op + QStringLiteral(" '") + Sql_Quote(v) + QLatin1Char('\'');
}

QString Cut_Whole(const QString& text, int length)
{
    const int n = qMax(length, 0);
    if (text.size() <= n)
        return text;
    // Never end on the first half of a pair.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        return text.left(n - 1);
    return text.left(n);
}

QString Trim_To_Length(const QString& text, int length)
{
    return Cut_Whole(trimBlanks(text), length);
}

QStringList Split_Text(const QString& text, const QString& delimiter, long limit)
{
    if (text.isEmpty() || limit == 0 || limit < -1)
        return {};
    if (delimiter.isEmpty() || !text.contains(delimiter))
        return {text};
    QStringList result{QString()};
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        result.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
    return result;
}

QString Replace_Text(const QString& text, const QString& find, const QString& replacement,
                     long /*start*/, long count)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    qsizetype position = 0;
    long made = 0;
    for (;;) {
        if (count > 0 && made >= count)
            break;
        const qsizetype at = result.indexOf(find, position);
        if (at < 0)
            break;
        result.replace(at, find.size(), replacement);
        ++made;
        position = at + replacement.size();
    }
    return result;
}

// ---- Controls ------------------------------------------------------------

void Copy_Combo(const QComboBox& source, QComboBox& target)
{
    // A long list of animals is shared, not copied entry by entry.
    if (const NumberedListModel* from = NumberedListModel::Find(source)) {
        NumberedListModel::Of(target).copyFrom(*from);
        target.setCurrentIndex(-1);
        return;
    }
    if (NumberedListModel::Find(target))
        target.setModel(new QStandardItemModel(&target));
    target.clear();
    for (int i = 0; i < source.count(); ++i)
        target.addItem(source.itemText(i), source.itemData(i));
    target.setCurrentIndex(-1);
}

void Insert_Affix(QLineEdit& box, int keyCode)
{
    const AppState& s = app();
    // With no affix of the stud set (or only blanks), the name is left as
    // it is: no lone blank before or after it.
    if ((keyCode == 80 && s.StudPrefix.trimmed().isEmpty()) || (keyCode == 83 && s.StudSuffix.trimmed().isEmpty()))
        return;
    const QString old = box.text();
    const int caret = box.cursorPosition();
    if (keyCode == 80) {
        box.setText(s.StudPrefix + QLatin1Char(' ') + old);
        box.setCursorPosition(caret + int(s.StudPrefix.size()) + 1);
    } else if (keyCode == 83) {
        box.setText(old + QLatin1Char(' ') + s.StudSuffix);
        box.setCursorPosition(caret);
    }
}

namespace {

// The length of the box's text once `typed` units have replaced what is
// selected in it.
qsizetype lengthAfterTyping(const QComboBox& box, qsizetype typed)
{
    const QLineEdit* edit = box.lineEdit();
    const qsizetype selected = edit ? edit->selectionLength() : 0;
    return box.currentText().size() - selected + typed;
}

}  // namespace

void Limit_Combo_KeyPress(const QComboBox& box, int maxLength, int& keyAscii)
{
    if (keyAscii == 8)
        return;
    if (lengthAfterTyping(box, 1) > maxLength) {
        keyAscii = 0;
        QApplication::beep();
    }
}

namespace {

// As much of `text` as fits in `room` units, cut only between whole
// characters; a beep says something was left out.
QString fitWhole(const QString& text, qsizetype room)
{
    QString fits = text.left(qMax<qsizetype>(0, room));
    if (!fits.isEmpty() && fits.back().isHighSurrogate() && fits.size() < text.size())
        fits.chop(1);
    if (fits.size() < text.size())
        QApplication::beep();
    return fits;
}

// Text an input method commits (a composed or dead-key letter, a word of an
// input method) is kept to the limit as typed keys are: it replaces the
// selection, or the stretch the method names, and what does not fit is left
// out with a beep. True when something was left out.
bool fitCommit(QComboBox& box, int maxLength, QInputMethodEvent& event)
{
    const QString commit = event.commitString();
    const QLineEdit* edit = box.lineEdit();
    if (commit.isEmpty() || !edit || edit->isReadOnly())
        return false;
    const qsizetype replaced = edit->hasSelectedText() ? 0 : qMax(0, event.replacementLength());
    const QString fits = fitWhole(commit, maxLength - lengthAfterTyping(box, 0) + replaced);
    if (fits.size() == commit.size())
        return false;
    event.setCommitString(fits, event.replacementStart(), event.replacementLength());
    return true;
}

// The property of a limited box that holds its text as a cut left it.
constexpr const char* kCutText = "vantorCutText";

// A drop of more text than the box has room for: the text part cuts it.
bool dropOverLimit(const QComboBox& box, int maxLength, const QDropEvent& event)
{
    const QMimeData* data = event.mimeData();
    return data && data->hasText() && lengthAfterTyping(box, data->text().size()) > maxLength;
}

// The Paste of a text box's own menu: named so by newer Qt, known by its
// caption (before the tab that leads its keys) in older ones.
QAction* pasteAction(const QMenu& menu)
{
    const QString caption = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(QLatin1Char('\t'), 0, 0) == caption)
            return action;
    }
    return nullptr;
}

class ComboLimitFilter : public QObject {
public:
    ComboLimitFilter(QComboBox& box, int maxLength) : QObject(&box), box_(&box), maxLength_(maxLength)
    {
        // The user's next change of the text records whether a cut made it.
        if (QLineEdit* edit = box.lineEdit())
            QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
                if (box_)
                    box_->setProperty(kCutText, cutPending_ ? QVariant(text) : QVariant());
                cutPending_ = false;
            });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!box_)
            return QObject::eventFilter(watched, event);
        const bool own = watched == box_ || watched == box_->lineEdit();
        // The menu comes to the text part from the mouse, and to the box
        // from the keyboard (the Menu key, Shift+F10), which hands it on.
        if (event->type() == QEvent::ContextMenu && box_->lineEdit() && own) {
            cutPending_ = false;
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        }
        if (event->type() == QEvent::InputMethod && own) {
            // The box hands the event on to its text part, which sees it fitted.
            cutPending_ = fitCommit(*box_, maxLength_, *static_cast<QInputMethodEvent*>(event)) || cutPending_;
            return false;
        }
        if (event->type() == QEvent::Drop && watched == box_->lineEdit()) {
            cutPending_ = dropOverLimit(*box_, maxLength_, *static_cast<QDropEvent*>(event));
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        cutPending_ = false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste) && box_->lineEdit() && !box_->lineEdit()->isReadOnly()) {
            paste();
            return true;
        }
        const QString typed = key->text();
        // Tab, Enter, Escape, Ctrl shortcuts and navigation type nothing that
        // counts against the limit.
        if (typed.isEmpty() || (!typed.at(0).isPrint() && !typed.at(0).isSurrogate()))
            return false;
        int keyAscii = typed.at(0).unicode();
        Limit_Combo_KeyPress(*box_, maxLength_, keyAscii);
        if (keyAscii != 0 && lengthAfterTyping(*box_, typed.size()) > maxLength_) {
            // A character of two units with one place left: refused whole.
            keyAscii = 0;
            QApplication::beep();
        }
        return keyAscii == 0;
    }

private:
    // The text part's own menu, with its Paste kept to the limit.
    bool contextMenu(QContextMenuEvent* event)
    {
        QLineEdit* edit = box_->lineEdit();
        QMenu* menu = edit ? edit->createStandardContextMenu() : nullptr;
        if (!menu)
            return false;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction* paste = pasteAction(*menu)) {
            paste->disconnect(edit);
            QObject::connect(paste, &QAction::triggered, this, &ComboLimitFilter::paste);
        }
        menu->popup(event->globalPos());
        return true;
    }

    // Pastes the clipboard's text over the selection as far as it fits in
    // the limit; nothing fits: nothing changes. A cut is recorded by the
    // change the paste makes.
    void paste()
    {
        QLineEdit* edit = box_ ? box_->lineEdit() : nullptr;
        if (!edit || edit->isReadOnly())
            return;
        const QString clip = QGuiApplication::clipboard()->text();
        const QString fits = fitWhole(clip, maxLength_ - lengthAfterTyping(*box_, 0));
        if (fits.isEmpty())
            return;
        cutPending_ = fits.size() < clip.size();
        edit->insert(fits);
        cutPending_ = false;
    }

    QPointer<QComboBox> box_;
    int maxLength_;
    // A change under way left part of its text out.
    bool cutPending_ = false;
};

}  // namespace

QString Limited_Combo_Text(const QComboBox& box)
{
    const QString text = box.currentText();
    const QVariant cut = box.property(kCutText);
    return cut.isValid() && cut.toString() == text ? text.trimmed() : text;
}

bool Enter_Chooses_From_List(QWidget* target)
{
    QComboBox* box = qobject_cast<QComboBox*>(target);
    if (!box && target)
        box = qobject_cast<QComboBox*>(target->parentWidget());
    if (box && box->view() && box->view()->isVisible()) {
        const QModelIndex current = box->view()->currentIndex();
        if (current.isValid() && (current.flags() & Qt::ItemIsEnabled))
            box->setCurrentIndex(current.row());
        box->hidePopup();
        return true;
    }
    return QApplication::activePopupWidget() != nullptr;
}

void Set_Text_Limit(QLineEdit& box, int maxLength)
{
    box.setMaxLength(maxLength);
    QObject::connect(&box, &QLineEdit::textChanged, &box, [b = &box](const QString& text) {
        // The limit cuts by units: drop a first half left without its second.
        const auto paired = [&text](qsizetype i) {
            const QChar c = text.at(i);
            return c.isHighSurrogate()  ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                   : c.isLowSurrogate() ? i > 0 && text.at(i - 1).isHighSurrogate()
                                        : true;
        };
        // Most texts hold no half: they are left as they are, uncopied.
        qsizetype first = 0;
        while (first < text.size() && paired(first))
            ++first;
        if (first == text.size())
            return;
        QString whole = text.left(first);
        int cursor = b->cursorPosition();
        for (qsizetype i = first; i < text.size(); ++i) {
            if (paired(i))
                whole += text.at(i);
            else if (i < cursor)
                --cursor;
        }
        b->setText(whole);
        b->setCursorPosition(qMin(cursor, int(whole.size())));
    });
}

void Install_Combo_Limit(QComboBox& box, int maxLength)
{
    auto* filter = new ComboLimitFilter(box, maxLength);
    box.installEventFilter(filter);
    if (QLineEdit* edit = box.lineEdit()) {
        edit->installEventFilter(filter);
        // The text part holds no more whatever way the text comes in
        // (dropped, an edit of its own menu, a route the filter never sees).
        Set_Text_Limit(*edit, maxLength);
    }
}

}  // namespace vantor::MStock
