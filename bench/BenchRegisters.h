#pragma once
#include <QString>

namespace vantor::bench {

// Path of a generated register of `animals` animals, made once per run in a
// private temporary folder (removed at the end of the run).
// The register of LargeRegister animals is the file named by the
// environment variable VANTOR_BENCH_LARGE, made there when missing and kept
// for later runs (vantor_search_memory makes the same one).
QString registerPath(int animals);
void removeRegisters();

// The largest register, measured only when asked for (it takes minutes to
// generate): VANTOR_BENCH_LARGE names its file.
constexpr int LargeRegister = 1000000;
bool largeRegisterWanted();

// Folder of the program's resources (template database, catalogue).
QString resourceFolder();

}  // namespace vantor::bench
