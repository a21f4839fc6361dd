#pragma once
// Removing a folder with everything in it, following no link: a link in
// the folder goes as a link, and whatever it points to stays as it was.

namespace vantor::run {

// Removes the folder `path` (itself no link) and everything in it, staying
// on its file system. False when something could not be removed.
bool removeTree(const char* path);

}  // namespace vantor::run
