#pragma once
// Small pieces the record-book windows share: the guard that keeps an
// error from leaving a slot, the status bar with its keyboard panels, the
// re-read of a main-window data control after a write, and the close box.

#include <QString>

#include <functional>

class QDialog;
class QStatusBar;
class QWidget;
class QLabel;

namespace vantor::db {
class DataControl;
class Database;
}

namespace vantor::records {

// Runs `action`; an error it raises is shown (critical, the window's
// title) and the window stays usable.
void guarded(QWidget* window, const std::function<void()>& action);

// The open livestock database; throws db::DbError when none is open.
db::Database& openDb();

// A status bar with a first panel for hints and "CAPS", "NUM", "INS".
QStatusBar* makeStatusBar(QWidget* parent, QLabel** hintPanel);

// Re-reads a data control of the main window after its table was written
// (nothing when it is not bound).
void rereadControl(db::DataControl& control);

// The title bar's close box closes `dialog` at once from any panel: what an
// open panel holds is dropped, as its Cancel drops it, and no box is left on
// the way out (Escape still goes through the dialog's own reject()).
void closeBoxCloses(QDialog& dialog);

}  // namespace vantor::records
