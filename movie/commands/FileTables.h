// The file commands' static tables: creators by file type (for exported files), file types and
// creators by name extension, and the QuickTime names of the movie-controller actions.
#pragma once

#include "MacTypes.h"

struct RCreatorMapEntry {
    OSType fFileType;
    OSType fCreator;
};

struct DCreatorMapEntry {
    const char* fExtension;
    OSType fFileType;
    OSType fCreator;
};

struct ActionNameEntry {
    short fAction;
    const char* fName;
};

constexpr int kRCreatorMapCount = 9;
constexpr int kDCreatorMapCount = 34;
constexpr int kActionNameCount = 79;

extern const RCreatorMapEntry gRCreatorMap[kRCreatorMapCount];
extern const DCreatorMapEntry gDCreatorMap[kDCreatorMapCount];
extern const ActionNameEntry gActionNames[kActionNameCount];

// The creator of an exported file of that type: from gRCreatorMap, else 'TVOD'.
OSType CreatorForFileType(OSType fileType);
