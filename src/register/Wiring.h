#pragma once
// Start-up wiring of the register library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.
// (The namespace is not `register`, a C++ keyword.)

namespace vantor::registerlib {

void registerWindows();

}  // namespace vantor::registerlib
