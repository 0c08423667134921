// Small Mac OS services: cached system-version tests, the plug-in's own bundle, framework bundles.
#pragma once

#include "CoreFoundation.h"

Boolean IsMacOSX();
Boolean IsJaguarOrLater();
Boolean IsPantherOrLater();
Boolean IsTigerOrLater();
Boolean IsLeopardOrLater();
CFBundleRef GetMyBundle();
OSStatus LoadFrameworkBundle(CFStringRef name, CFBundleRef* bundle);
void InitXUtils();
void DeinitXUtils();
