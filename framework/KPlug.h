// The product family's plug-in class: starts QuickTime on the lazy start, stops it at shut-down, and
// refuses the commands that need QuickTime after a failed start.
#pragma once

#include "framework/FourDPlug.h"

class KPlug : public FourDPlug {
public:
    explicit KPlug(PlugInfo* info);

    void BigInit() override;
    void Deinit() override;
    bool CommandNeedsBigInit(long selector, CXParam* params, CXResult* result) override;
    bool CanCallCommand(long selector, CXParam* params, CXResult* result) override;
    bool TrackClientsOnServer() override;
    virtual bool CommandNeedsQuickTime(long selector, CXParam* params, CXResult* result);

    short CreateTempQTMLResFile(FSSpec* spec, const char* base, const char* extension);

    long fQTError; // the QuickTime start-up error; 0 while QuickTime is usable
};

extern unsigned long gQuickTimeVersion;
extern unsigned long gQuickTimeVRVersion;

// Starts QuickTime (0 when it started) and shuts it down; one body per platform.
long QTML_Init();
void QTML_Deinit();

// Start-up error for a QuickTime older than 4.0.
enum { kQTTooOldErr = 0x10005 };
