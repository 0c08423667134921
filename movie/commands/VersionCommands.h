// The version commands (the plug-in's own, QuickTime's and QuickTime VR's versions) and two
// implementations this edition does not register: the image-compression settings dialog and sound
// recording into a BLOB.
#pragma once

#include "framework/CXParam.h"

long KV_GetVersion(unsigned char* version, unsigned char* name);
long KV_GetQuickTimeVersion(unsigned char* version);
long KV_GetQuickTimeVRVersion(unsigned char* version);
long KV_RecordSoundToBLOB(char*** blob, long options);
long KV_DoCodecSettingsDialog(unsigned char* codecType, long* quality, long* depth, PicHandle testPicture,
                              CArray* codecTypes);

void KV_GetVersion_Glue(CXParam* params, CXResult* result);
void KV_GetQuickTimeVersion_Glue(CXParam* params, CXResult* result);
void KV_GetQuickTimeVRVersion_Glue(CXParam* params, CXResult* result);
