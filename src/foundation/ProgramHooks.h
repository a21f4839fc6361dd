#pragma once
// The hooks one library provides for another above or beside it, in one
// place. Each is installed once at start-up by the providing library's
// wiring function (src/<library>/Wiring.cpp); an empty hook means the
// providing library has none yet, and each caller documents what it does
// then.
//
//   vantor::hooks().loadGenetics = [] { ... };   // in genetics' wiring
//   if (vantor::hooks().loadGenetics) vantor::hooks().loadGenetics();

#include <QString>

#include <functional>

namespace vantor {

struct ProgramHooks {
    // Loads the genetics definitions of the open type (sets
    // AppState::GeneticsLoaded). Empty: the genetics window is asked for
    // directly.
    std::function<void()> loadGenetics;
    // The genetics treatment of an animal after it got its first colour
    // (colour, breed, number, sex). Empty: nothing is done.
    std::function<void(const QString& colour, const QString& breed, long number, const QString& sex)>
        checkStockGenetics;
    // Whether Word / Excel output is available at start-up. Empty: true
    // (the program writes .docx and .xlsx itself).
    std::function<bool()> probeWord;
    std::function<bool()> probeExcel;
};

ProgramHooks& hooks();

}  // namespace vantor
