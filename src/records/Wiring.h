#pragma once
// Start-up wiring of the records library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::records {

void registerWindows();

}  // namespace vantor::records
