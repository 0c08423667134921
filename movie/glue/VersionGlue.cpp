// Glue of the version commands: parameters in table order, the error code as the result.
#include "movie/commands/VersionCommands.h"

void KV_GetVersion_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetVersion(params[0].GetStringPtr(), params[1].GetStringPtr()));
}

void KV_GetQuickTimeVersion_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetQuickTimeVersion(params[0].GetStringPtr()));
}

void KV_GetQuickTimeVRVersion_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetQuickTimeVRVersion(params[0].GetStringPtr()));
}
