// The File Manager's state, in one object so that a reset starts from a fresh layer: the volume table,
// the catalogue ids, the open data forks, FSRef tokens, Finder info kept in memory where the file system
// has no extended attributes, and the special folders.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Files.h"

namespace tb::files {

struct Volume {
    SInt16 vRefNum;
    std::string name;    // UTF-8
    std::string macName; // Mac Roman, as FSSpecs carry it
    std::string root;    // normalised absolute POSIX path
};

struct OpenFork {
    intptr_t fd; // the system's open file (os::FileRef)
    std::string path;
    bool writable;
};

struct FilesState {
    FilesState();

    std::deque<Volume> volumes; // a deque: items keep pointers to their volume
    SInt16 nextVRefNum = -101;

    // Catalogue ids of folders and files, per volume, by path relative to the volume's root ("" is
    // the root, whose id is fsRtDirID). An id keeps naming its path; ids are never reused in a load.
    std::map<SInt32, std::pair<SInt16, std::string>> pathOfId;
    std::map<std::pair<SInt16, std::string>, SInt32> idOfPath;
    SInt32 nextId = 100;

    std::map<SInt16, OpenFork> forks;
    SInt16 nextRefNum = 2;

    // FSRefs carry an index into this table of (volume, absolute POSIX path).
    // The generation tells FSRefs of an earlier state (before a reset) from current ones.
    UInt32 generation;
    std::vector<std::pair<SInt16, std::string>> refs;
    std::map<std::pair<SInt16, std::string>, UInt32> refIndex;

    std::map<std::string, FInfo> finderInfo; // by absolute POSIX path
    std::map<OSType, std::string> specialFolders;
};

FilesState& State();

// The special folders' POSIX paths before any override (defined with the Folder Manager).
std::map<OSType, std::string> DefaultSpecialFolders();

} // namespace tb::files
