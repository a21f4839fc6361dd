#include "platform/ui/ListKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace vantor::ui {

namespace {

// Properties kept on a combo box: when its typed search last took a key,
// and whether a key moved the highlight in its list since it opened.
const char* const kSearchAt = "vantorListSearchAt";
const char* const kPicked = "vantorListPicked";
// Whether the box was entered, or its list opened, and no key has searched
// or moved in it since.
const char* const kFresh = "vantorListFresh";

qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool isTab(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isEscape(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Escape && !(k->modifiers() & ~Qt::KeypadModifier);
}

// A key the open list moves its highlight with.
bool movesHighlight(const QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// A key the open list searches its entries with: printable text typed
// without Control, Alt or Meta. A modifier or lock key on its own (Shift,
// Control, Alt, AltGr, Meta, Super, Caps Lock, Num Lock, Scroll Lock)
// brings no text.
bool searchesList(const QKeyEvent* k)
{
    const QString text = k->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The editable combo box a control belongs to: the box itself, or its text
// part.
QComboBox* editableBoxOf(QObject* watched)
{
    auto* box = qobject_cast<QComboBox*>(watched);
    if (!box) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        box = edit ? qobject_cast<QComboBox*>(edit->parentWidget()) : nullptr;
        if (box && box->lineEdit() != edit)
            return nullptr;
    }
    return box && box->isEditable() ? box : nullptr;
}

// An editable box keeps what is typed into it. Qt gives each one a completer
// that fills in the rest of the first entry the typing begins ("P Bro"
// becomes "P Brown") and that makes the box, when editing finishes, swap the
// text for an entry differing only in letter case; and Enter in the closed
// box puts the text into the list unless the box says otherwise. Without the
// completer an entry is taken only when the user picks it, and the text is
// matched to an entry only when it is that entry exactly.
void keepTypedText(QComboBox* box)
{
    if (box->completer())
        box->setCompleter(nullptr);
    if (box->insertPolicy() != QComboBox::NoInsert)
        box->setInsertPolicy(QComboBox::NoInsert);
}

// The list's highlighted row, when it is one the user can choose.
int highlightedRow(QComboBox* box)
{
    const QModelIndex current = box->view()->currentIndex();
    if (!current.isValid() || !(current.flags() & Qt::ItemIsEnabled))
        return -1;
    return current.row();
}

// The control Tab (or Shift+Tab) moves the keyboard to from `box`, in its
// window's tab order, as the toolkit chooses it.
QWidget* tabNeighbour(QComboBox* box, bool forward)
{
    QWidget* window = box->window();
    for (QWidget* w = box;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == box)
            return nullptr;
        if (w->window() == window && !box->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy())
            return w;
    }
}

// Tab in an open list: the entry to keep is chosen, the list closes and the
// focus moves on as Tab moves it from the box.
void leaveByTab(QComboBox* box, bool forward)
{
    const int row = highlightedRow(box);
    const bool picked = !box->isEditable() || box->property(kPicked).toBool();
    QPointer<QComboBox> guard(box);
    box->hidePopup();
    if (picked && row >= 0) {
        // Chosen as Enter chooses it: the box shows it and says so.
        box->setCurrentIndex(row);
        emit box->activated(row);
        emit box->textActivated(box->itemText(row));
    }
    // The choice's own handling may have put the focus elsewhere on
    // purpose; Tab moves on only from the box.
    if (!guard || !box->hasFocus())
        return;
    if (QWidget* next = tabNeighbour(box, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// A closed selection-only list searched on with `text`, as the box searches
// with a typed character: the entry found is chosen and says so.
void searchOn(QComboBox* box, const QString& text)
{
    QAbstractItemView* view = box->view();
    const QModelIndex current = box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
    view->setCurrentIndex(current);
    view->keyboardSearch(text);
    const int row = view->currentIndex().row();
    if (row < 0 || row == box->currentIndex())
        return;
    box->setCurrentIndex(row);
    emit box->activated(row);
    emit box->textActivated(box->itemText(row));
}

// Sets the list of `box` up so that the search the toolkit runs for the key
// typed, `text`, looks from the first entry on; the key itself goes on to
// the list (or the box, and what watches its keys) untouched. The toolkit
// begins a search after the entry the list stands on, and goes on with one
// begun from that entry on. So a search is begun with nothing typed yet,
// and the list stands on the first entry that starts with the text: in an
// open list the highlight goes to it; a closed box that has another entry
// chosen is left with none chosen (quietly: it chooses the entry found at
// once, and says so). Where no entry starts with the text, nothing changes.
void searchFromTop(QComboBox* box, const QString& text, bool open)
{
    QAbstractItemModel* model = box->model();
    const QModelIndex first = model->index(0, box->modelColumn(), box->rootModelIndex());
    const QModelIndexList found =
        first.isValid() ? model->match(first, Qt::DisplayRole, text, 1, Qt::MatchStartsWith | Qt::MatchWrap)
                        : QModelIndexList{};
    if (found.isEmpty())
        return;
    QAbstractItemView* view = box->view();
    view->keyboardSearch(QString());
    if (open) {
        view->setCurrentIndex(found.first());
        return;
    }
    if (found.first().row() == box->currentIndex())
        return;
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(-1);
}

class ListKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FocusIn:
            if (auto* box = qobject_cast<QComboBox*>(watched))
                box->setProperty(kFresh, true);
            [[fallthrough]];
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
            // A box is settled when it is first shown (its text part is
            // polished then, also when it becomes editable later), and again
            // before anything can be typed or pasted into one never shown.
            if (QComboBox* box = editableBoxOf(watched))
                keepTypedText(box);
            return false;
        case QEvent::ShortcutOverride: {
            // A window's Escape shortcut never takes the key from an open
            // pop-up: the key goes on to the pop-up as a plain key press.
            auto* k = static_cast<QKeyEvent*>(event);
            if (isEscape(k) && QApplication::activePopupWidget()) {
                k->accept();
                return true;
            }
            return false;
        }
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Show:
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) {
                if (auto* box = qobject_cast<QComboBox*>(w->parentWidget())) {
                    box->setProperty(kPicked, false);
                    box->setProperty(kFresh, true);
                }
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool keyPress(QObject* watched, QKeyEvent* k)
    {
        if (QComboBox* typedInto = editableBoxOf(watched))
            keepTypedText(typedInto);
        if (QComboBox* box = Open_List_Box()) {
            if (isEscape(k)) {
                box->hidePopup();
                return true;
            }
            if (isTab(k)) {
                leaveByTab(box, k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // A key that moves the highlight or searches the list picks out
            // an entry; any other key (a modifier pressed before Tab among
            // them) leaves the typed text as the one to keep.
            const bool picks = movesHighlight(k) || searchesList(k);
            if (picks)
                box->setProperty(kPicked, true);
            // The first search in a list just opened starts at its top, also
            // when the list opens on the entry chosen (the view would look
            // from the entry after it): "Black" typed picks Black, not the
            // Black Otter below it.
            if (searchesList(k) && box->property(kFresh).toBool())
                searchFromTop(box, k->text(), true);
            if (picks)
                box->setProperty(kFresh, false);
            return false;
        }
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || box->isEditable())
            return false;
        if (movesHighlight(k))
            box->setProperty(kFresh, false);
        const QString text = k->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const bool searching = box->property(kSearchAt).isValid() &&
                               now() - box->property(kSearchAt).toLongLong() <= QApplication::keyboardInputInterval();
        if (k->key() == Qt::Key_Space && searching) {
            // The blank belongs to the name being typed: the box searches on
            // with it, as with any other character, instead of opening.
            searchOn(box, text);
            return true;
        }
        if (k->key() == Qt::Key_Space)
            return false;
        box->setProperty(kSearchAt, now());
        // The first search in a box just entered starts at the top, as in a
        // list just opened.
        if (box->property(kFresh).toBool() && !searching)
            searchFromTop(box, text, false);
        box->setProperty(kFresh, false);
        return false;
    }
};

QPointer<ListKeys>& installed()
{
    static QPointer<ListKeys> filter;
    return filter;
}

}  // namespace

void Install_List_Keys()
{
    if (installed() || !qApp)
        return;
    auto* filter = new ListKeys(qApp);
    qApp->installEventFilter(filter);
    installed() = filter;
}

QComboBox* Open_List_Box()
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return nullptr;
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    return box && box->view() && box->view()->isVisible() ? box : nullptr;
}

}  // namespace vantor::ui
