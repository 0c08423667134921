// Scoped changes of an importer's state: each records what it changes when made and puts it back when
// it goes out of scope. A NULL importer object, or one without an importer instance, is left alone.
#pragma once

#include "imaging/CImporter.h"

class SImporterGeometrySetter {
public:
    SImporterGeometrySetter(CImporter* importer, const Rect* bounds, const Rect* source);
    ~SImporterGeometrySetter();
    SImporterGeometrySetter(const SImporterGeometrySetter&) = delete;
    SImporterGeometrySetter& operator=(const SImporterGeometrySetter&) = delete;

private:
    CImporter* fImporter;
    Rect fBounds = {0, 0, 0, 0};
    Rect fSource = {0, 0, 0, 0};
};

class SImporterQualitySetter {
public:
    SImporterQualitySetter(CImporter* importer, UInt32 quality);
    ~SImporterQualitySetter();
    SImporterQualitySetter(const SImporterQualitySetter&) = delete;
    SImporterQualitySetter& operator=(const SImporterQualitySetter&) = delete;

private:
    CImporter* fImporter;
    UInt32 fQuality;
};

class SImporterGraphicsModeSetter {
public:
    SImporterGraphicsModeSetter(CImporter* importer, long mode, const RGBColor* opColor);
    SImporterGraphicsModeSetter(CImporter* importer, long mode); // keeps the operation colour
    ~SImporterGraphicsModeSetter();
    SImporterGraphicsModeSetter(const SImporterGraphicsModeSetter&) = delete;
    SImporterGraphicsModeSetter& operator=(const SImporterGraphicsModeSetter&) = delete;

private:
    void Record();
    CImporter* fImporter;
    long fMode = 0;
    RGBColor fColor = {0xFFFF, 0xFFFF, 0xFFFF};
};

class SImporterGWorldSetter {
public:
    SImporterGWorldSetter(CImporter* importer, CGrafPtr world, GDHandle device);
    ~SImporterGWorldSetter();
    SImporterGWorldSetter(const SImporterGWorldSetter&) = delete;
    SImporterGWorldSetter& operator=(const SImporterGWorldSetter&) = delete;

private:
    CImporter* fImporter;
    CGrafPtr fWorld = nullptr;
    GDHandle fDevice = nullptr;
};
