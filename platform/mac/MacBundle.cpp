// The plug-in's own bundle: found from the loaded image that holds this code.
#include <dlfcn.h>

#include <cstring>

#include "framework/FourDPlug.h"
#include "platform/mac/MacUtils.h"

// Finds the plug-in's bundle on disk and records its location here for the rest of the program.
// GetMyBundle works from the address of its own code, so it finds this plug-in's bundle and not
// the host application's. The start-up function turns that bundle into a file specification.
FSSpec gPluginFileSpec;

// The caller owns the returned bundle and must release it; null means it couldn't be found.
CFBundleRef GetMyBundle() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&GetMyBundle), &info) || !info.dli_fname) return nullptr;
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, info.dli_fname, kCFStringEncodingUTF8);
    if (!path) return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, false);
    CFRelease(path);
    // Executable, MacOS, Contents: three components up is the bundle folder.
    for (int i = 0; i < 3 && url; ++i) {
        // For example, Tool.bundle/Contents/MacOS/Tool is cut to MacOS, then Contents, then
        // Tool.bundle.
        CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(kCFAllocatorDefault, url);
        CFRelease(url);
        url = parent;
    }
    if (!url) return nullptr;
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    return bundle;
}

short __InitializeFourDPlugBundle() {
    CFBundleRef bundle = GetMyBundle();
    // A missing bundle doesn't stop the start-up: gPluginFileSpec just keeps its zeros.
    if (!bundle) return noErr;
    short error;
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    if (!url) {
        error = fnfErr;
    } else {
        FSRef ref;
        if (!CFURLGetFSRef(url, &ref)) {
            error = dirNFErr;
        } else {
            FSSpec spec;
            error = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
            if (error == noErr) std::memcpy(&gPluginFileSpec, &spec, sizeof spec);
        }
        CFRelease(url);
    }
    CFRelease(bundle);
    return error;
}

void __TerminateFourDPlugBundle() {}
