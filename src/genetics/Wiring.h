#pragma once
// Start-up wiring of the genetics library: registers its windows with the
// window launcher and installs the hooks it provides. Called once, from
// src/app/Wiring.cpp.

namespace vantor::genetics {

void registerWindows();

}  // namespace vantor::genetics
