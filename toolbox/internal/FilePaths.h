// Between the File Manager's specifications and POSIX paths, for the managers that open files.
#pragma once

#include <string>

#include "Files.h"

namespace tb {
// The POSIX path of the item a specification names (which need not exist); false when its volume or
// folder is unknown.
bool SpecToPosixPath(const FSSpec& spec, std::string& path);
// The file specification of a POSIX path (0, fnfErr for a missing item in an existing folder, or an error).
OSErr PosixPathToSpec(const std::string& path, FSSpec& spec);
} // namespace tb
