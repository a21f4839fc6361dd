#pragma once
// Start-up wiring of the shell library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::shell {

void registerWindows();

}  // namespace vantor::shell
