#pragma once
// The entries of a zip package (.docx, .xlsx) held in memory, in their
// stored order. Nothing is ever written under an entry's stored name: the
// names are only keys here.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vantor::office {

struct ZipLimits {
    qint64 maxFile = 256LL << 20;    // the package file itself
    qint64 maxEntry = 64LL << 20;    // one entry, uncompressed
    qint64 maxTotal = 512LL << 20;   // all entries, uncompressed
    int maxEntries = 20000;
};

class ZipPackage {
public:
    // Reads the whole package into memory. False, with a reason, when the
    // file cannot be read, is no zip, or breaks a limit.
    bool load(const QString& path, QString* error = nullptr, const ZipLimits& limits = {});
    // The same for a package already read into memory; `path` only names it
    // in the reason.
    bool parse(const QByteArray& bytes, const QString& path, QString* error = nullptr, const ZipLimits& limits = {});

    QStringList names() const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // The entry's bytes; empty when there is no such entry.
    QByteArray entry(const QString& name) const;
    // Replaces the entry's bytes, or adds the entry at the end.
    void setEntry(const QString& name, const QByteArray& bytes);

    // Writes the package to a new file beside `path` and renames it over
    // `path` once complete; `path` is left as it was on failure.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    int indexOf(const QString& name) const;
    struct Entry {
        QString name;
        QByteArray bytes;
    };
    QVector<Entry> entries_;
};

}  // namespace vantor::office
