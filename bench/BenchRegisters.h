#pragma once
#include <QString>

namespace vantor::bench {

// Path of a generated register of `animals` animals, made once per run in a
// private temporary folder (removed at the end of the run).
QString registerPath(int animals);
void removeRegisters();

// Folder of the program's resources (template database, catalogue).
QString resourceFolder();

}  // namespace vantor::bench
