#pragma once
// Start-up wiring of the pedigree library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::pedigree {

void registerWindows();

}  // namespace vantor::pedigree
