/*
 * Gives every caller the one process-wide ProgramHooks, created on first use.
 */
#include "foundation/ProgramHooks.h"

namespace vantor {

ProgramHooks& hooks()
{
    static ProgramHooks h;
    return h;
}

}  // namespace vantor
