#pragma once
// Copying a file's bytes from an open descriptor into a new file: the blocks
// are shared where the file system can (a clone on btrfs or XFS), copied in
// the kernel otherwise (copy_file_range), and through a buffer only where
// neither works. The new file is flushed to disk before it counts as made.

#include "FileCopy.h"

#include <QFileDevice>
#include <QString>

#include <atomic>
#include <functional>

namespace vantor::os {

// Copies the first `size` bytes of the open file `fromFd` (read at its
// offsets, so its position is left alone) into `newFile`, a name no file has
// yet: created with `permissions` (never more open than that), filled,
// flushed to disk and closed. On failure nothing stays behind under
// `newFile`; `error` says why and `noRoom`, when given, is set when the disk
// was full (the error is then noRoomText of the new file's folder and
// `what`). `fromFd` is never closed here.
// The copy goes in pieces sized so that each takes about 40 ms, each sent on
// its way to the disk as the next is copied, so that the flush at the end
// has little left to write. `stop`, when given, is looked at between pieces
// and before the flush: once set, the copy ends as a failure (nothing left
// under `newFile`, `error` "... Operation canceled") within about a tenth of
// a second, and the caller, who set it, reports a stop.
bool copyDescriptorIntoNewFile(int fromFd, qint64 size, const QString& newFile,
                               QFileDevice::Permissions permissions, const QString& what,
                               const CopyProgress& progress = {}, QString* error = nullptr, bool* noRoom = nullptr,
                               const std::atomic<bool>* stop = nullptr);

// For tests: called after each piece copied with the bytes copied so far,
// from the thread that copies. Empty by default.
void setByteCopyHook(std::function<void(qint64 done)> hook);
// For tests: no piece larger than `bytes` (0: no limit), and no clone, so
// that a small file is copied in many pieces (slowed by the hook above) on
// any file system.
void setByteCopyPieceCap(qint64 bytes);

}  // namespace vantor::os
