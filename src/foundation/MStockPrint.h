#pragma once
// The printed page model shared by every printout: a page of 200 x 280
// units over the printable area, the standard page heading, a labelled
// block of word-wrapped text that breaks pages by itself, a picture fitted
// into a box, a text cut to a width, the standard font reset and the
// printer set-up.
//
// A printout begins with Reset_Printer_Font, Set_Printer_Scale and
// Print_Page_Heading(false), prints its fields, and ends with
// End_Print_Job, which reports a job that failed.
//
// Each helper draws on the surface it is given, or on the current printer
// (print::printer()) in the forms without one.

#include "platform/print/PictureFile.h"
#include "platform/print/PrintSurface.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <optional>

namespace vantor::ui {
class JobControl;
}

namespace vantor::MStock {

// Page limits of the model, in page units.
inline constexpr double PageBottom = 278;      // a line passing this goes to a follow-on page
inline constexpr double LowPageThreshold = 240;

// User scale (0,0)-(200,280).
void Set_Printer_Scale(print::PrintSurface& p);
void Set_Printer_Scale();

// Arial; bold, italic, underline, strikethrough off; black; transparent
// text; no fill; solid lines drawn black. The font size is kept.
void Reset_Printer_Font(print::PrintSurface& p);
void Reset_Printer_Font();

// The page heading: stud name, page frame, "Name" and the animal's name,
// "Continued" on a follow-on page (newPage true, which starts a new sheet
// first), and the heading rule.
void Print_Page_Heading(print::PrintSurface& p, bool newPage);
void Print_Page_Heading(bool newPage);

// Where the heading takes the animal's name from. The main window installs
// the Name of its displayed record; until then (or after installing an
// empty function) it is app().CurrentStockName. While a printout runs as a
// job (Run_Printout) the name is the one taken as it began, so that the
// worker reads no window.
void Set_Heading_Name_Source(std::function<QString()> source);
QString Heading_Name();

// The caption at x 2 and the text word-wrapped at x 21 to ScaleWidth - 24,
// with page headings as needed. An empty text prints nothing. Line breaks
// are CR LF, LF or a lone CR; empty lines print nothing.
void Print_Wrapped_Field(print::PrintSurface& p, const QString& caption, const QString& text);
void Print_Wrapped_Field(const QString& caption, const QString& text);

// The picture file below the print position, scaled down (never up) to fit
// maxWidth x maxHeight millimetres (maxWidth -1: the printable width less
// 25 mm). left is the box's left edge in millimetres; -1 centres the picture
// on the page and rules a line under it. The picture is decoded at the
// pixels the box needs on the printer (at most 300 to the inch), however large the
// file. Anything that goes wrong prints nothing more and raises nothing; the
// page scale is always restored. With `stop`, a decode under way gives up
// as soon as it is set, and nothing is printed. With `progress`, the decode
// tells how far it is (Printout_Part).
void Print_Picture(print::PrintSurface& p, const QString& path, long maxHeight, long maxWidth, long left,
                   const std::atomic<bool>* stop = nullptr, const print::ReadProgress& progress = {});
void Print_Picture(const QString& path, long maxHeight, long maxWidth, long left);

// Natural size of a picture file in millimetres (its own resolution, or
// 96 dots per inch when it records none); false when it cannot be read.
bool Picture_Size_Mm(const QString& path, double& widthMm, double& heightMm);


// The text without blanks at its ends, cut from the end until it is no
// wider than maxWidth scale units, at the print position, on the line.
void Print_Text_To_Width(print::PrintSurface& p, const QString& text, int maxWidth);
void Print_Text_To_Width(const QString& text, int maxWidth);

// The printer dialog for the current printer. On OK the chosen printer (or
// file) becomes the printer used, with its copies, orientation and paper
// size. A chosen printer that cannot be used is reported and nothing
// changes; cancel changes nothing.
void Printer_Setup();

// Where no printer is installed, a printout is offered as a PDF file: the
// save dialog (starting in the documents folder) asks where; a name without
// the .pdf extension gets it, and a name that gained it is asked about
// before an existing file is replaced. nullopt when the user declines.
// Installed as the print surfaces' no-printer choice at start-up.
std::optional<QString> Choose_Printout_Pdf();

// Where the printer set-up chose to print into a file, each printout asks
// for its file as desktop printing does: the save dialog proposes the last
// file (`lastFile`) and asks before an existing file is replaced; a name
// without the .pdf extension gets it (and is asked about in the same way).
// nullopt when the user cancels: nothing is printed. Installed as the print
// surfaces' file choice at start-up.
std::optional<QString> Choose_Print_File(const QString& lastFile);

// Ends the job on the surface; when the job failed (no printer, a file
// that cannot be written) shows one message saying why and returns false.
// A printout the user declined to save (no printer) ends without a message.
bool End_Print_Job(print::PrintSurface& p);
bool End_Print_Job();

// --- A printout drawn beside the window -------------------------------------
//
// A printout that may take a while (a report over the register, pictures
// of a scanner's size, a long list) is drawn on a worker thread as a job
// (ui::StartJob): its window is busy and painted, its line shows how far it
// is, and Esc, the window's close and the program's end stop it. A stopped
// printout prints nothing: the job is abandoned (killDoc) and its PDF in
// the making removed, on the worker, before the job returns. Run_Printout
// returns at once; what follows the printout goes into `ended`.
//
//   MStock::Run_Printout(p, {this, "Printing the report", showLine},
//       [rows](ui::JobControl& job) {          // owns what it draws
//           for (int i = 0; i < n; ++i) {
//               if (MStock::Printout_Step(job, i, n)) return;
//               ...draw line i...
//           }
//           MStock::Printout_Step(job, n, n);
//       },
//       [this](MStock::PrintoutEnd end) { ...after the printout... });

enum class PrintoutEnd { Printed, Stopped, Failed };

struct PrintoutJob {
    QWidget* window = nullptr;                        // busy while the printout runs (none: the active window)
    QString caption;                                  // "Printing the birth date report"
    std::function<void(const QString& line)> show;    // where the job's line goes (none: the window's title)
};

// Shows a job's line in a window's title ("Print Details - Printing the
// details: 40% (Esc stops)") for a window without a status line of its
// own; the title is put back when the guard goes.
class TitleLine {
public:
    explicit TitleLine(QWidget* window);
    ~TitleLine();
    TitleLine(const TitleLine&) = delete;
    TitleLine& operator=(const TitleLine&) = delete;
    // Where the job's line goes (the job's `show`).
    std::function<void(const QString& line)> show() const;

private:
    QPointer<QWidget> window_;
    QString title_;
};

// How a printout ended, handed over on the windows' thread.
using PrintoutEnded = std::function<void(PrintoutEnd end)>;

// Begins the job on the windows' thread (where no printer is installed the
// PDF file is asked for here: PrintSurface::chooseJobFile), then runs `draw`
// on the worker and ends the job there: endDoc when it drew everything,
// killDoc when it was asked to stop or threw. Returns at once. The device
// starts on the worker, at `draw`'s first drawing or its beginDoc(): `draw`
// sets the page up (orientation, scale, font) first, so that measuring the
// page, which loads the printer's driver, never holds the window. A failure
// (the job could not start or be completed, the drawing threw) is reported
// once, after the job has returned, as End_Print_Job reports
// it; a printout the user declined to save and a stopped one say nothing.
// Then `ended` runs on the windows' thread, once: from the event loop once
// the job has returned, or before Run_Printout returns when no job was
// started (it could not begin, or a job of the same window still runs).
// Like every job's end, it is not run when the job's window is gone by
// then. `draw` owns what it draws from (it outlives the caller's frame);
// the surface must outlive the job.
void Run_Printout(print::PrintSurface& p, const PrintoutJob& job, std::function<void(ui::JobControl&)> draw,
                  PrintoutEnded ended = {});

// One step of a printout drawn as a job: `done` of `total` steps taken (a
// last call with done == total follows the last step). Sets the job's
// progress; true when the job is to stop.
bool Printout_Step(ui::JobControl& job, qint64 done, qint64 total);

// The progress of a part of a printout that takes a while by itself (a
// picture decoded): from step `from` of `total`, `span` steps long. As the
// part tells how far it is (0 to 1), the job's progress moves through its
// steps.
print::ReadProgress Printout_Part(ui::JobControl& job, qint64 from, qint64 span, qint64 total);

// For tests: called on the worker at every Printout_Step, before it looks
// whether the job is to stop. Empty by default.
void Set_Printout_Step_Hook(std::function<void(qint64 done, qint64 total)> hook);

}  // namespace vantor::MStock
