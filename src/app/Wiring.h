#pragma once
// The program's one wiring point: every library registers its windows with
// the window launcher and installs the hooks it provides, from here, once at
// start-up (main.cpp calls wireProgram() before the main window is made).

#include <QStringList>

namespace vantor::app {

void wireProgram();

// The windows the program launches by name that no library registers yet;
// they show "... is not available in this version." A library that
// registers one of them takes its name off this list.
QStringList windowsStillToBuild();

}  // namespace vantor::app
