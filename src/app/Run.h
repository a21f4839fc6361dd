#pragma once
// The program's run from the main window's load to its unload, shared by
// main() and the test copy of the program.

#include <functional>

namespace vantor::shell {
class FmStock;
struct StartupInputs;
}  // namespace vantor::shell

namespace vantor::app {

// Loads the main window, shows it (then calls `shown`, when given) and runs
// the event loop until the program's end; an end that began during the load
// skips the showing and the loop. Every caller has returned by then: the
// window is unloaded here (every job stopped, the register and every
// connection closed, the settings written) and hidden. Returns the code the
// program ends with. The single-instance lock is still held: the caller
// takes it (FmStock::Take_Instance_Lock) and lets go of it once the window
// and the application are destroyed.
int runProgram(shell::FmStock& window, const shell::StartupInputs& inputs, const std::function<void()>& shown = {});

}  // namespace vantor::app
