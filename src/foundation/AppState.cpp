/*
 * Keeps the one AppState as a function-local static; resetAppState overwrites it with defaults.
 */
#include "foundation/AppState.h"

namespace vantor {

namespace {
AppState& instance()
{
    static AppState state;
    return state;
}
}  // namespace

AppState& app() { return instance(); }

void resetAppState() { instance() = AppState{}; }

}  // namespace vantor
