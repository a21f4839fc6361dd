/*
 * Holds a zip package's parts in memory as named byte arrays, in archive order. load() reads a
 * regular file within the limits and hands its bytes to parse(), which opens them from memory with
 * libzip, checks the part count and sizes against ZipLimits, and reads every part whole; any
 * failure leaves the package empty. entry() and setEntry() find parts by exact name. save() writes
 * every part into a new archive under a temporary name beside the final file, then renames it over
 * that file.
 */
#include "platform/office/ZipPackage.h"

#include "platform/os/FileCopy.h"

#include "platform/os/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>
#include <optional>

#include <unistd.h>

namespace vantor::office {

namespace {

// A null `error` drops the text, so callers that only need the bool may pass nothing.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

struct ArchiveCloser {
    // zip_discard drops the archive without writing anything back, which suits an archive opened
    // read-only from memory.
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

// A linear search by exact, case-sensitive name; if an archive held the same name twice, the first
// wins.
int ZipPackage::indexOf(const QString& name) const
{
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name)
            return i;
    return -1;
}

QStringList ZipPackage::names() const
{
    QStringList out;
    for (const auto& e : entries_)
        out << e.name;
    return out;
}

QByteArray ZipPackage::entry(const QString& name) const
{
    const int i = indexOf(name);
    // A missing part and an empty part both give an empty array; names() tells them apart.
    return i >= 0 ? entries_[i].bytes : QByteArray();
}

void ZipPackage::setEntry(const QString& name, const QByteArray& bytes)
{
    const int i = indexOf(name);
    // An existing part keeps its place in the order; only a new name is appended at the end.
    if (i >= 0)
        entries_[i].bytes = bytes;
    else
        entries_.push_back({name, bytes});
}

bool ZipPackage::load(const QString& path, QString* error, const ZipLimits& limits)
{
    entries_.clear();
    // Only a regular file is read: a pipe or a device named as a document
    // would hang the program or never end.
    os::FileRefusal refusal;
    const std::optional<QByteArray> bytes = os::readRegularFile(path, limits.maxFile, &refusal);
    if (!bytes) {
        if (refusal.kind == os::FileRefusal::TooLarge)
            setError(error, QStringLiteral("The file \"%1\" is too large.").arg(path));
        else
            setError(error, QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, refusal.reason));
        return false;
    }
    return parse(*bytes, path, error, limits);
}

bool ZipPackage::parse(const QByteArray& raw, const QString& path, QString* error, const ZipLimits& limits)
{
    entries_.clear();
    // A negative maxFile turns this check off.
    if (limits.maxFile >= 0 && raw.size() > limits.maxFile) {
        setError(error, QStringLiteral("The file \"%1\" is too large.").arg(path));
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    // With freep 0, libzip neither copies nor frees `raw`, so `raw` must outlive the archive,
    // which is discarded before this returns.
    zip_source_t* src = zip_source_buffer_create(raw.constData(), zip_uint64_t(raw.size()), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        setError(error, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
        return false;
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    if (!archive) {
        // The archive was never opened, so the source is still ours to free; once opened, the
        // archive owns it.
        zip_source_free(src);
        zip_error_fini(&zerr);
        setError(error, QStringLiteral("The file \"%1\" is not a valid document package.").arg(path));
        return false;
    }
    zip_error_fini(&zerr);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // A negative count is libzip's error, reported like an excess.
    if (count < 0 || count > limits.maxEntries) {
        setError(error, QStringLiteral("The file \"%1\" holds too many parts.").arg(path));
        return false;
    }
    qint64 total = 0;
    QVector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            setError(error, QStringLiteral("The file \"%1\" is damaged.").arg(path));
            return false;
        }
        const qint64 size = qint64(st.size);
        // The limits use stated sizes, summed over parts: with maxTotal 100, parts of 60 and 50
        // fail at the second even though each alone fits.
        total += size;
        if (size > limits.maxEntry || total > limits.maxTotal) {
            setError(error, QStringLiteral("The file \"%1\" has a part that is too large.").arg(path));
            return false;
        }
        Entry e;
        e.name = QString::fromUtf8(st.name);
        zip_file_t* zf = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
        if (!zf) {
            setError(error, QStringLiteral("The file \"%1\" is damaged.").arg(path));
            return false;
        }
        // Read one byte beyond the stated size so a size that lies is caught.
        e.bytes.resize(size + 1);
        qint64 got = 0;
        for (;;) {
            // For a stated size of 10 the buffer holds 11; an 11th byte makes got exceed size, so
            // the part is reported damaged.
            const zip_int64_t n = zip_fread(zf, e.bytes.data() + got, zip_uint64_t(e.bytes.size() - got));
            if (n <= 0) {
                // A read error sets got to -1 so the size check below fails.
                if (n < 0)
                    got = -1;
                break;
            }
            got += n;
            if (got > size)
                break;
        }
        zip_fclose(zf);
        if (got != size) {
            setError(error, QStringLiteral("The file \"%1\" is damaged.").arg(path));
            return false;
        }
        // Drops the spare byte.
        e.bytes.resize(size);
        entries.push_back(std::move(e));
    }
    // Parts are published only after all were read, so entries_ stays empty on failure (cleared at
    // the start).
    entries_ = std::move(entries);
    return true;
}

bool ZipPackage::save(const QString& path, QString* error) const
{
    // A link at `path` stays a link: the file it names is replaced.
    QString why;
    // An empty result means the path cannot be written, with `why` as the reason.
    const QString file = os::finalFile(path, &why);
    if (file.isEmpty()) {
        setError(error, QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, why));
        return false;
    }
    // Written under a hidden temporary name beside the file, which the
    // program's clean-up knows; what earlier, broken-off writings of the file
    // left there goes first.
    os::removeLeftoversOf(file);
    const QString tempPath = os::temporaryNameBeside(file);
    // Made and held here, so no sweep of leftovers (another copy of the
    // program starting) takes it while the archive is written into it.
    int code = 0;
    const int held = os::createHeldFile(tempPath, os::kNewFilePermissions, code);
    // The held descriptor is only for creating the file; libzip reopens it by name and truncates
    // it.
    if (held >= 0)
        ::close(held);
    int zerr = 0;
    zip_t* archive = held < 0 ? nullptr
                              : zip_open(QFile::encodeName(tempPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!archive) {
        os::removeOwnFile(tempPath);  // made by nobody: its note goes
        setError(error, QStringLiteral("The file \"%1\" cannot be written.").arg(path));
        return false;
    }
    for (const auto& e : entries_) {
        // The buffer source refers to e.bytes without copying, so entries_ must not change until
        // zip_close, which this const method guarantees.
        zip_source_t* src = zip_source_buffer(archive, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        if (!src || zip_file_add(archive, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added is still ours; an added one belongs to the archive.
            if (src)
                zip_source_free(src);
            zip_discard(archive);
            os::removeOwnFile(tempPath);
            setError(error, QStringLiteral("The file \"%1\" cannot be written.").arg(path));
            return false;
        }
    }
    // zip_close does the actual writing; when it fails, the archive is still open and must be
    // discarded.
    if (zip_close(archive) != 0) {
        setError(error, QStringLiteral("The file \"%1\" cannot be written: %2")
                            .arg(path, QString::fromUtf8(zip_strerror(archive))));
        zip_discard(archive);
        os::removeOwnFile(tempPath);
        return false;
    }
    // Sets owner read-write and read-only for everyone else before the file takes the target's
    // name.
    QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!os::renameOver(tempPath, file)) {
        os::removeOwnFile(tempPath);
        setError(error, QStringLiteral("The file \"%1\" cannot be replaced.").arg(path));
        return false;
    }
    return true;
}

}  // namespace vantor::office
