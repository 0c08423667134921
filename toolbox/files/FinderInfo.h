// Finder type, creator and flags of files: kept in the extended attribute kv.finfo (user.kv.finfo on
// POSIX systems, a stream on Windows; 16 bytes, big-endian, laid out as FInfo), in memory for the load where
// the file system refuses attributes, and otherwise derived from the file's extension.
#pragma once

#include <string>

#include "Files.h"

namespace tb::files {

FInfo ReadFinderInfo(const std::string& path);
void WriteFinderInfo(const std::string& path, const FInfo& info);
// Keeps the in-memory Finder info of a file that moves or goes away.
void MoveFinderInfo(const std::string& from, const std::string& to);
void ForgetFinderInfo(const std::string& path);

} // namespace tb::files
