#pragma once
// Start-up wiring of the foundation library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::foundation {

void registerWindows();

}  // namespace vantor::foundation
