#pragma once
// Start-up wiring of the output library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::output {

void registerWindows();

}  // namespace vantor::output
