/*
 * Watchdog's thread waits on a condition variable for finished_, which only the destructor sets,
 * and it ends the whole process if the limit passes first. specialFiles returns factories that
 * build each kind at a path and throw std::runtime_error when a step fails. removeSpecial clears
 * the path and its ".target" sibling afterwards.
 */
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sys/stat.h>

namespace vantor::test {

Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
{
    // The thread captures this, so the object must outlive it; the destructor joins in its body,
    // before any member is destroyed.
    thread_ = std::thread([this, what = std::move(what), limit] {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups and a notify sent before the wait began.
        if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "\nWATCHDOG: \"%s\" did not end within %lld s; the program is stopped.\n",
                         what.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            // _Exit runs no destructors or atexit handlers, so a blocked test thread cannot hold
            // up the exit; the process ends with status 3.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the waiting thread cannot miss it between its check and its wait.
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

namespace {

void check(bool ok, const char* what, const QString& path)
{
    if (!ok)
        throw std::runtime_error(std::string("cannot make ") + what + " at " + path.toStdString());
}

void makeFifo(const QString& path)
{
    check(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "a pipe", path);
}

void makeFolder(const QString& path) { check(QDir().mkdir(path), "a folder", path); }

void makeBig(const QString& path, qint64 size)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly) && f.resize(size), "a large file", path);
}

void link(const QString& target, const QString& path) { check(QFile::link(target, path), "a link", path); }

}  // namespace

std::vector<SpecialFile> specialFiles(qint64 oversize)
{
    std::vector<SpecialFile> cases = {
        {"a pipe", [](const QString& p) { makeFifo(p); }},
        {"a folder", [](const QString& p) { makeFolder(p); }},
        {"a link to /dev/zero", [](const QString& p) { link("/dev/zero", p); }},
        {"a link to /dev/urandom", [](const QString& p) { link("/dev/urandom", p); }},
        {"a link to a pipe", [](const QString& p) { makeFifo(p + ".target"); link(p + ".target", p); }},
        {"a link to a folder", [](const QString& p) { makeFolder(p + ".target"); link(p + ".target", p); }},
    };
    if (oversize > 0) {
        cases.push_back({"a file over the limit", [oversize](const QString& p) { makeBig(p, oversize); }});
        cases.push_back({"a link to a file over the limit", [oversize](const QString& p) {
                             makeBig(p + ".target", oversize);
                             link(p + ".target", p);
                         }});
    }
    return cases;
}

void removeSpecial(const QString& path)
{
    for (const QString& p : {path, path + ".target"}) {
        const QFileInfo info(p);
        // A link to a folder also reports isDir, and removeRecursively would empty its target, so
        // links go through QFile::remove instead.
        if (info.isDir() && !info.isSymLink())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
}

}  // namespace vantor::test
