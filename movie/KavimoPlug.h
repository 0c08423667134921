// The product's plug-in object: the threading-model check at start-up (Mac), the start order of the
// movie subsystems on the lazy start, their shut-down order, and which commands need QuickTime.
#pragma once

#include "framework/KPlug.h"

class KavimoPlug : public KPlug {
public:
    KavimoPlug();
    ~KavimoPlug() override;

    void Init(PackInitBlock* block) override;
    void BigInit() override;
    void Deinit() override;
    bool CommandNeedsQuickTime(long selector, CXParam* params, CXResult* result) override;
};

extern KavimoPlug gKavimoPlug;
extern PlugInfo gPlugInfo;

long StackSpacePatch();
