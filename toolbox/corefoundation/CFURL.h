// Core Foundation file-system URLs: an absolute POSIX path and whether it names a folder.
#pragma once

#include <string>

#include "corefoundation/CFObject.h"

namespace tb::cf {

class URL : public Object {
public:
    URL(std::string path, bool isDirectory)
        : Object(kURLTypeID), fPath(std::move(path)), fIsDirectory(isDirectory) {}
    std::string fPath; // normalised absolute POSIX path, UTF-8
    bool fIsDirectory;
};

CFURLRef NewURL(const std::string& posixPath, bool isDirectory);
inline const URL* AsURL(CFTypeRef ref) {
    return As<URL>(ref, kURLTypeID);
}

} // namespace tb::cf
