#pragma once
// Helpers of the genetics tests: definition files written into a temporary
// folder, and small definitions built in memory.

#include "genetics/Definition.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>
#include <utility>

namespace vantor::genetics::test {

struct DefinitionFiles {
    QTemporaryDir dir;
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(QDir(dir.path()).filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write test file");
        f.write(text);
    }
    // "<prefix> Genetics.Gen" and "<prefix> Colours.Gen".
    void set(const QString& prefix, const QByteArray& genes, const QByteArray& colours) const
    {
        write(prefix + " Genetics.Gen", genes);
        write(prefix + " Colours.Gen", colours);
    }
    QString path() const { return dir.path(); }
};

// A gene with its identifier and allele symbols (allele 1 first).
inline GeneRec gene(int id, const QString& name, std::initializer_list<const char*> symbols)
{
    GeneRec g;
    g.ID = std::uint8_t(id);
    g.Name = name;
    int n = 0;
    for (const char* s : symbols)
        g.Allele[std::size_t(++n)] = QString::fromUtf8(s);
    g.alleleCount = n;
    return g;
}

// A combined colour with its pair per gene index.
inline ColourRec colour(const QString& name, std::initializer_list<std::pair<int, int>> pairs)
{
    ColourRec c;
    c.Name = name;
    std::size_t g = 0;
    for (auto [a, b] : pairs)
        c.Genes[g++] = AllelePair{std::uint8_t(a), std::uint8_t(b)};
    return c;
}

inline Genotype genotype(std::initializer_list<std::pair<int, int>> pairs)
{
    Genotype g{};
    std::size_t i = 0;
    for (auto [a, b] : pairs)
        g[i++] = AllelePair{std::uint8_t(a), std::uint8_t(b)};
    return g;
}

}  // namespace vantor::genetics::test
