#pragma once
// A masked date entry box. The mask is written as the program writes it
// ("##/##/####": '#' a digit, other characters literal) and shows '_' in every
// empty position, so an empty box reads "__/__/____" (the EmptyDateMask).

#include <QLineEdit>

#include <functional>

namespace vantor::ui {

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    DateBox(const QString& mask, QWidget* parent = nullptr);

    // The program's mask ("##/##/####"); an empty mask removes it.
    void setDateMask(const QString& mask);
    QString dateMask() const { return mask_; }
    // Mask, largest length (0 keeps the mask's length) and width in twips
    // (0 keeps the width) in one call.
    void configure(const QString& mask, int maxLength = 0, int widthTwips = 0);
    void setWidthTwips(int twips);

    // What the box shows, '_' placeholders included; compare with
    // emptyText() / EmptyDateMask to see whether a date was entered.
    QString text() const;
    // Show `value`; an empty value (or the empty mask) empties the box. A
    // value that does not fit the mask goes through the text adapter first,
    // when one is set (a date written with a two-digit year shown in a box
    // that takes four, for instance).
    void setText(const QString& value);
    void setTextAdapter(std::function<QString(const QString&)> adapter) { adapter_ = std::move(adapter); }
    // Whether `value` fills the box's mask as it stands.
    bool fitsMask(const QString& value) const;
    QString emptyText() const;
    bool isEmpty() const { return text() == emptyText(); }

    // The mask in Qt's input-mask syntax ("99/99/9999;_") and the text an
    // empty box with that mask shows ("__/__/____").
    static QString toQtMask(const QString& mask);
    static QString emptyTextFor(const QString& mask);

    // The first position still showing a placeholder (the box's length when
    // every place is filled).
    int firstEmptyPosition() const;

    // A box that selects on entry: entered by a click, Tab, Shift+Tab or an
    // access key while it holds a date (or part of one), it selects it all,
    // so that a date typed replaces it whole; a click in the box that
    // already has the keyboard places the cursor, to mend one digit. The
    // click on the box that brings its window back (the box kept the
    // window's keyboard while another program had it) is a first click too,
    // and selects the date; the next places the cursor. Off unless set.
    void setSelectsOnEntry(bool on) { selectsOnEntry_ = on; }
    bool selectsOnEntry() const { return selectsOnEntry_; }

protected:
    // A click past the first empty place puts the cursor there, so what is
    // typed next shows; a click inside what was typed keeps its place.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void moveToFirstEmpty();
    void activatedUnderPointer();
    QString mask_;
    std::function<QString(const QString&)> adapter_;
    bool selectsOnEntry_ = false;
    bool pressEntered_ = false;  // the next left press (or the one held) is the one that entered the box
    bool awayInOtherProgram_ = false;  // the box kept its window's keyboard while another program had it
};

// A masked box of digit places only ("####"), for counts and other whole
// numbers. It shows '_' in the places not typed; number() is what was typed,
// without them.
class NumberBox : public DateBox {
    Q_OBJECT
public:
    explicit NumberBox(int places, QWidget* parent = nullptr);
    // The digits typed, in order, placeholders left out ("" when none).
    QString number() const;
    // Shows the leading digits of `value` from the first place. A value
    // with more digits than the box's places widens the mask to hold them
    // all, so a stored number is shown and read back whole; a shorter one
    // puts the box back to its own places.
    void setNumber(const QString& value);
    int places() const { return places_; }

private:
    int places_;
};

}  // namespace vantor::ui
