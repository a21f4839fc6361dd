#pragma once
// Builds a livestock database holding a generated register: animals over many
// generations with realistic parentage, and some diary, award, mating and
// image rows. Seeded, so the same arguments give the same file.

#include <QString>

namespace vantor::bench {

struct RegisterSpec {
    int animals = 10000;
    unsigned seed = 20261214;
    QString femaleTerm = QStringLiteral("Doe");
    QString maleTerm = QStringLiteral("Buck");
};

// Copies `templatePath` (the empty template database) to `targetPath` and
// fills it. Throws std::runtime_error on failure.
void generateRegister(const QString& templatePath, const QString& targetPath, const RegisterSpec& spec);

}  // namespace vantor::bench
