#include "RemoveTree.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantor::run {

namespace {

// Deeper than any folder a run makes; a deeper one is left rather than
// holding a descriptor for every level.
constexpr int kMaxDepth = 128;

// Empties the folder open as `folder` (on the device `device`): every
// entry is looked at through the folder's descriptor, without following a
// link, and a folder within is opened the same way before it is emptied.
bool emptyFolder(int folder, dev_t device, int depth)
{
    bool whole = true;
    // Entries removed while the folder is read may make the reading skip
    // some: it is read again until a reading removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        const int listing = ::dup(folder);
        if (listing < 0)
            return false;
        DIR* dir = ::fdopendir(listing);
        if (!dir) {
            ::close(listing);
            return false;
        }
        ::rewinddir(dir);
        whole = true;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            struct stat st {};
            if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone meanwhile
            if (S_ISDIR(st.st_mode)) {
                // A file system mounted within is none of the run's.
                if (st.st_dev != device || depth >= kMaxDepth) {
                    whole = false;
                    continue;
                }
                const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) {
                    whole = false;
                    continue;
                }
                // A folder the run made unwritable is still the run's.
                ::fchmod(inner, S_IRWXU);
                whole = emptyFolder(inner, device, depth + 1) && whole;
                ::close(inner);
                if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
                    removed = true;
                else
                    whole = false;
            } else if (::unlinkat(folder, name, 0) == 0) {
                removed = true;
            } else {
                whole = false;
            }
        }
        ::closedir(dir);
        if (whole)
            break;
    }
    return whole;
}

}  // namespace

bool removeTree(const char* path)
{
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT;
    struct stat st {};
    bool whole = ::fstat(folder, &st) == 0;
    if (whole) {
        ::fchmod(folder, S_IRWXU);
        whole = emptyFolder(folder, st.st_dev, 0);
    }
    ::close(folder);
    return ::rmdir(path) == 0 && whole;
}

}  // namespace vantor::run
