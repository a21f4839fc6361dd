#pragma once
// Files that are not what their name claims, for the tests of every reader
// of a file that a user or a setting names: a pipe, a device, a folder, a
// file over the reader's size limit, and a link to each. A reader that
// opened a pipe for a blocking read, or read a device to its end, would hang
// or never stop; the Watchdog turns such a hang into a failed run.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantor::test {

// Ends the test program with a message when it is still alive after
// `limit`: a test that would block for good fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(10));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

struct SpecialFile {
    const char* what;
    std::function<void(const QString& path)> make;  // puts it at `path`
};

// The kinds, each made at a given path (its targets beside it, at
// "<path>.target"): a pipe (mkfifo), a folder, a file of `oversize` bytes
// (sparse), links to /dev/zero and /dev/urandom, and links to a pipe, a
// folder and a file of `oversize` bytes. `oversize` 0 leaves out the two
// oversized cases (a reader without a size limit).
std::vector<SpecialFile> specialFiles(qint64 oversize);

// Removes whatever stands at `path` and at "<path>.target" (file, link,
// pipe or folder).
void removeSpecial(const QString& path);

}  // namespace vantor::test
