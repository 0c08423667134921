// A scoped saver that makes the plug-in's own resource file current and restores the previous one.
#pragma once

#include "Resources.h"
#include "framework/FourD.h"

class SPluginResFile {
public:
    SPluginResFile() : fSaved(CurResFile()) { UseResFile(FourD::fPackageResFile); }
    ~SPluginResFile() { UseResFile(fSaved); }
    SPluginResFile(const SPluginResFile&) = delete;
    SPluginResFile& operator=(const SPluginResFile&) = delete;

private:
    short fSaved;
};
