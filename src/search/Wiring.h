#pragma once
// Start-up wiring of the search library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::search {

void registerWindows();

}  // namespace vantor::search
