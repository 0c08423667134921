// Host paths (as `kvhost path` prints them) to the local file system's, for the files scripts write.
#pragma once

#include <string>

namespace kvh {

// False, with why, when the path is not a full path or its folder does not exist.
bool HostPathToLocal(const std::string& hostPath, std::string& local, std::string& error);

} // namespace kvh
