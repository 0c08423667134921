// Symbolic links for tests, on every system the tests run on: POSIX symlink(); on Windows a symbolic
// link, or (under wine, which has none of its own) a link of the system beneath, which Windows programs
// see as a reparse point.
#pragma once

#include <string>

namespace testsupport {

// Makes `link` point at `target` (both absolute paths of this system); false when it cannot.
bool MakeLink(const std::string& target, const std::string& link, bool folder);

// Removes a folder and everything in it, links included, never what a link points to (under wine, where
// every Windows call resolves the system's links, by the system's own rm).
void RemoveTree(const std::string& path);

} // namespace testsupport
