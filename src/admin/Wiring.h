#pragma once
// Start-up wiring of the admin library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::admin {

void registerWindows();

}  // namespace vantor::admin
