#pragma once
// The end probe's Word Merge: in a file of its own, since the program's
// shared state (foundation/AppState.h) and the wiring's namespace share a
// name.

#include <QString>

#include <functional>

class QWidget;

namespace vantor::probe {

// The Word Merge window over `window`, the shipped pedigree template merged,
// its Save pressed (through `press`, once the window is up) with the
// converter named in VANTOR_PROBE_SOFFICE; says "converting" once the window
// is busy with the save's job, and "merge window closed" once it is gone.
void saveMergeDuringEnd(QWidget* window, const std::function<void(const QString&)>& say,
                        const std::function<void(const QString&)>& press);

}  // namespace vantor::probe
