#pragma once
// Long work away from the windows' thread, the windows kept painted.

#include <functional>

namespace vantor::ui {

// Runs `work` on a worker thread while this thread, the windows' one, goes
// on handling events (paint and timers; input as far as the modal window
// allows), so the window of a long job stays painted. `tick`, when given, is
// called on this thread every `tickMs` milliseconds while the work runs (to
// show its progress). Returns once `work` has ended, also when the event
// loops are told to quit meanwhile; what `work` threw is thrown again here.
// Without an application object the work simply runs here.
void RunOffThread(const std::function<void()>& work, const std::function<void()>& tick = {}, int tickMs = 100);

// Whether RunOffThread has work running, and a wait until all of it has
// ended (returns at once when there is none). Closing a database that work
// reads calls it. Call both from the windows' thread only.
bool OffThreadWorkRunning();
void WaitForOffThreadWork();

}  // namespace vantor::ui
