#pragma once
// A small file system of its own (a memory file system mounted for the
// test), to fill up: writes to it meet a full disk as they would on a
// nearly full drive. Mounting needs the right to mount; without it the test
// skips, saying why:
//   test::SmallDisk disk(1 << 20);
//   if (!disk.mounted()) GTEST_SKIP() << disk.why();

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace vantor::test {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        path_ = base_.filePath("disk");
        if (!base_.isValid() || !QDir().mkpath(path_)) {
            why_ = "no temporary folder to mount it on";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0, options.constData()) != 0) {
            why_ = "cannot mount a small memory file system here (" + std::string(std::strerror(errno)) +
                   "); a full disk needs one";
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }

    // The bytes still free.
    qint64 room() const
    {
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(path_).constData(), &fs) != 0)
            return -1;
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }

    // Fills the disk with the file `name` until no more than `left` bytes
    // are free. False when it cannot.
    bool fillLeaving(qint64 left, const QString& name = "filler")
    {
        const qint64 free = room();
        if (free < left)
            return false;
        QFile f(filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        for (qint64 n = (free - left) / block.size(); n > 0; --n)
            if (f.write(block) != block.size())
                return false;
        return f.flush() && room() <= left;
    }

private:
    QTemporaryDir base_;
    QString path_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace vantor::test
