#pragma once
// The date display format, the date-box mask, the empty-date text and the
// date-box width, derived once at start-up from the regional short-date
// setting (the way that setting writes 25 December 1999).

#include <QFont>
#include <QLocale>
#include <QString>

#include <optional>

namespace vantor::ui {
class DateBox;
}

namespace vantor::RegionalDate {

struct DateSettings {
    QString sample;         // the regional sample, upper case, "DEC" read as "12"
    QString orderPattern;   // the fields in regional order joined by "/": "dd/mm/yyyy", "yyyy/mm/dd", "dd/mm/yy"
    QString DateFormat;     // Qt format with the regional separators: "dd/MM/yyyy", "yyyy-MM-dd", "dd.MM.yy"
    // The date-box mask and empty text; a two-digit regional year gets four
    // places, so every box takes the century: "##/##/####", "####-##-##",
    // "##\.##\.####" (for dd.MM.yy).
    QString DateMask;
    QString EmptyDateMask;  // "__/__/____", "____-__-__", "__.__.____"
    int DateBoxWidth = 0;   // twips: the sample's width (full year) in `font` plus 105
};

// 25 December 1999 in the short date format of `locale`.
QString Regional_Sample(const QLocale& locale = QLocale::system());

// The settings for a regional sample, or nullopt when the day, month or year
// cannot be found in it, or dates written with the derived format would not
// fit the derived mask or read back as themselves.
std::optional<DateSettings> Derive_Date_Settings(const QString& regionalSample, const QFont& font);

// Whether `text` fits a date-box mask: '#' a digit, "\x" the character x,
// anything else itself.
bool Fits_Date_Mask(const QString& text, const QString& mask);

// Derives the settings from `regionalSample` into app() (DateFormat,
// DateMask, EmptyDateMask, DateBoxWidth), applies them to the date-of-birth
// box `rdob` when given and checks that the sample date and 1 January 2000
// show in it as written. A setting it cannot handle ends the program through
// Date_Format_Error; app() is then left as it was.
void Set_Date_Format(const QString& regionalSample, const QFont& font, ui::DateBox* rdob = nullptr);
// The same from the system's regional setting, measured in the font of the
// box's window (without a box: the main window's, else the application's).
void Set_Date_Format(ui::DateBox* rdob = nullptr);

// The text of the message that ends the program.
QString Date_Format_Error_Text();
// Shows "Date Formatting Error" (critical, OK) and ends the program.
[[noreturn]] void Date_Format_Error();

}  // namespace vantor::RegionalDate
