// MoreFiles' helpers that other parts of the File Manager share.
#pragma once

#include <string>

#include "Files.h"

namespace tb::files {

// Deletes a folder and everything in it without following a symbolic link anywhere: a link inside is
// removed as a link, and a link (or anything that is not a folder) at `path` itself answers dirNFErr.
OSErr DeleteFolderTree(const std::string& path);

} // namespace tb::files
