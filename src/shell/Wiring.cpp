#include "shell/Wiring.h"

namespace vantor::shell {

void registerWindows()
{
    // The shell shows its own windows (FmSelDatabase) from instances it
    // makes itself; it registers none by name and provides no hook.
}

}  // namespace vantor::shell
