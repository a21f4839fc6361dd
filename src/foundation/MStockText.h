#pragma once
// Text, date and control helpers of the shared module.
//
// Dates are kept in three forms:
//   - stored:  ISO text "YYYY-MM-DD" in the database (an empty text for Null);
//   - QDate:   what the code computes with (a null QDate for "no date");
//   - display: the date as the user sees and types it, in app().DateFormat
//              (Qt notation with the regional separators, e.g. "dd/MM/yyyy",
//              "dd.MM.yy", "yyyy-MM-dd"). An empty date box shows
//              app().EmptyDateMask ("__/__/____").
// Two-digit years read 41..99 as 1941..1999 and 00..40 as 2000..2040, the
// same window that Short_Year_Date shortens, so a shortened date reads back
// as the date it came from.

#include <QDate>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;

namespace vantor::ui {
class DateBox;
}

namespace vantor::MStock {

// ---- Dates -------------------------------------------------------------

// The full year for a one- or two-digit year (see above); other values come
// back unchanged.
int Expand_Two_Digit_Year(int year);

// Reads a typed date in `format` (Qt notation; only the order of the day,
// month and year fields counts). The text holds three groups of digits
// separated by anything but digits and the empty-box placeholder '_'; day and
// month have one or two digits, the year one, two or four. Blanks around it
// are ignored. A null QDate when the text is not a calendar date.
QDate Parse_Date(const QString& text, const QString& format);
// The same in app().DateFormat.
QDate Parse_Date(const QString& text);

// The date in `format` / app().DateFormat; an empty text for a null date.
// A year outside 1941..2039 is written with four digits even where the
// format has two ("dd.MM.yy" gives "01.01.1900"), so that no date reads
// back as one of another century.
QString Format_Date(const QDate& date, const QString& format);
QString Format_Date(const QDate& date);

// A date box always takes a four-digit year: Box_Date_Format() is
// app().DateFormat with a two-digit year widened to four ("dd.MM.yy" ->
// "dd.MM.yyyy"); a four-digit format is returned as it is.
QString Box_Date_Format();
QString Box_Date_Format(const QString& format);

// The text for a date box: the date in Box_Date_Format(), or
// app().EmptyDateMask for a null date.
QString Date_Box_Text(const QDate& date);
// True when a date box's text holds no date (equals app().EmptyDateMask,
// or is empty).
bool Is_Empty_Date(const QString& boxText);

// Stored form. Iso_To_Date reads "YYYY-MM-DD" (a null QDate for an empty or
// unreadable text); Date_To_Iso gives a null QString for a null date, which
// callers bind as SQL Null.
QDate Iso_To_Date(const QString& iso);
QString Date_To_Iso(const QDate& date);

// Display <-> stored in one step. Display_To_Iso gives a null QString for an
// empty box or a text that is not a date (check it with Valid_Date first).
QString Iso_To_Display(const QString& iso);
QString Display_To_Iso(const QString& text);

// True when the text is exactly app().EmptyDateMask or reads as a date in
// app().DateFormat. Otherwise shows "Date: <text> is not valid" (exclamation,
// OK) and returns false.
bool Valid_Date(const QString& text);

// A date text cut to at most 8 characters, a four-digit year between 1941
// and 2039 becoming two digits (2003/12/25 -> 03/12/25, 25/12/2003 -> 25/12/03).
// A date with any other four-digit year, first or last, is kept whole
// (25/12/1900), never cut to a two-digit year of another century.
QString Short_Year_Date(const QString& text);

// Applies the shared date settings to a date box: width DateBoxWidth, mask
// DateMask, largest length the length of EmptyDateMask. A date put into the
// box in app().DateFormat is shown in Box_Date_Format(), so a two-digit year
// reaches the box as the four-digit year it stands for.
void Set_Date_Mask(ui::DateBox& box);

// ---- Text ----------------------------------------------------------------

// The number formed by the leading digits of a text (leading blanks skipped,
// reading stops at the first non-digit, no digits give 0; very long digit
// runs stop growing at the largest long).
long Leading_Number(const QString& text);

// The whole number a stored count or flag holds: leading white space
// skipped, an optional sign, then the leading digits; no digits give 0. A
// long run of digits stops growing once it reaches 100000.
int Signed_Leading_Number(const QString& text);

// A decimal number as the program shows one on screen: `decimals` places
// after the regional decimal point ("6,25" in de_DE, "6.25" in en_GB), no
// group separators, and the digits 0 to 9 where the region writes them so.
QString decimalText(double value, int decimals);

// A percentage shown on screen: two places and "%" ("6,25%", "6.25%").
QString percentText(double percent);

// "" stays ""; anything else gets '*' before and after it.
QString Wildcard_Text(const QString& text);

// Upper case, every single quote doubled: ready to stand between single
// quotes in a query.
QString Sql_Quote(const QString& text);

// Appends "<field> <op> '<VALUE>'" to app().SearchCriteria, joined with
// " And "; a value of blanks adds nothing, a lone "*" becomes "**". The field
// and op come from the caller's fixed lists; the value is quoted with
// Sql_Quote so it cannot leave its literal.
void Add_Search_Criterion(const QString& field, const QString& value, const QString& op);

// The text without leading and trailing blanks, cut to `length` characters
// (a negative length counts as 0). A character that would be cut in half
// (one outside the basic plane, two UTF-16 units) is left out whole.
QString Trim_To_Length(const QString& text, int length);

// `text` cut to at most `length` UTF-16 units without splitting a character.
QString Cut_Whole(const QString& text, int length);

// Splits at each occurrence of `delimiter`. No list at all (empty) for an
// empty text or a limit of 0 or below -1; the whole text at position 0 when
// the delimiter is empty or absent; otherwise an empty position 0 followed by
// the piece before each occurrence (text after the last occurrence is left
// out, so "a,b,c," gives "", "a", "b", "c"). The limit never caps the pieces.
QStringList Split_Text(const QString& text, const QString& delimiter, long limit = -1);

// Replaces occurrences of `find` from the first character on, never searching
// inserted text again; `count` replacements at most (-1, 0 or any negative
// value: all). `start` is accepted for the callers' sake and has no effect.
// An empty `find` returns the text unchanged. Comparison is exact.
QString Replace_Text(const QString& text, const QString& find, const QString& replacement,
                     long start = 1, long count = -1);

// ---- Controls ------------------------------------------------------------

// Clears `target` and fills it with every item of `source` (text and item
// data), in the source's order, leaving nothing selected.
void Copy_Combo(const QComboBox& source, QComboBox& target);

// Alt+P (keyCode 80) puts StudPrefix and a blank before the name, keeping the
// caret at the same place in the name; Alt+S (83) appends a blank and
// StudSuffix, caret unchanged. Other keys change nothing, and so does either
// key when its affix is not set (empty or only blanks).
void Insert_Affix(QLineEdit& box, int keyCode);

// Key-press filter of free-text combos: Backspace (8) passes; any other key
// is swallowed (keyAscii := 0) with a beep when the box's text, once the key
// has replaced what is selected, would hold more than maxLength characters.
// With nothing selected, a box holding maxLength characters refuses the key;
// a selection is typed over.
void Limit_Combo_KeyPress(const QComboBox& box, int maxLength, int& keyAscii);

// Installs Limit_Combo_KeyPress on an editable combo: typed characters that
// it swallows never reach the box, nor one that would take the text past the
// limit. Keys that type no printable character (Tab, Enter, Escape, arrows,
// Ctrl shortcuts) always pass. A paste (its keys or the box's menu, opened
// with the mouse or from the keyboard) and the text an input method commits
// put in as much as fits, cut between whole characters, with a beep when
// something is left out. The text part itself holds no more than maxLength
// (Set_Text_Limit), so no other way in passes the limit either; a text set
// longer is cut too. The filter belongs to the box.
void Install_Combo_Limit(QComboBox& box, int maxLength);
// The text of a box under Install_Combo_Limit as it is kept: a text the
// limit cut on its way in (a paste, a drop or an input method's text that did
// not fit) and not changed since has lost its end, so it comes trimmed of
// blanks at both ends, as a longer text cut to a limit is; any other text as
// it stands.
QString Limited_Combo_Text(const QComboBox& box);

// Enter pressed while a combo box's list (or any other pop-up) is open only
// chooses: for `target` (a combo box or its text part) with its list open,
// the highlighted entry is taken and the list closed. True when the key was
// meant for a list, so a panel's default button must not take it.
bool Enter_Chooses_From_List(QWidget* target);

// A text box's typing limit: its maximum length, and a box that never keeps
// half of a character the limit cut (typed, pasted or set).
void Set_Text_Limit(QLineEdit& box, int maxLength);

}  // namespace vantor::MStock
