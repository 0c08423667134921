// Glue of the area command and the area commands: parameters in table order, the error code as the
// result; the area command writes none.
#include "movie/commands/AreaCommands.h"

// Turns generic parameter arrays into typed calls, with one command call per wrapper and no checks
// of its own. Inputs are mostly fetched by value, while getters pass a pointer through which the
// command can deliver its answer. The error code travels separately, through the result object.
// Indexes count from 0 and must agree with the command's parameter order; since so many arguments
// are longs, a swapped pair would often still compile.
void KMovie_Area_Glue(CXParam* params, CXResult*) {
    // The cast changes the pointer's type and not its address, so KMovie_Area receives the very
    // pointer that GetLongPtr returned.
    KMovie_Area(params[0].GetEventPtr(), params[1].GetRectPtr(), params[2].GetStringPtr(),
                reinterpret_cast<long*>(params[3].GetLongPtr()));
}

void KV_SetAreaMovie_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetAreaMovie(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetAreaMovie_Glue(CXParam* params, CXResult* result) {
    // The second parameter goes over as a pointer because the result slot is already taken by the
    // error code. The other getters here follow the same pattern.
    result->SetLong(KV_GetAreaMovie(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetControllerVisible_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetControllerVisible(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetControllerVisible_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetControllerVisible(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetControllerPartVisible_Glue(CXParam* params, CXResult* result) {
    // A middle parameter moves the new value to params[2], unlike the two-parameter setters. All
    // three arguments are longs, so the compiler would not notice indexes 1 and 2 being exchanged.
    result->SetLong(
        KV_SetControllerPartVisible(params[0].GetLong(), params[1].GetLong(), params[2].GetLong()));
}

void KV_GetControllerPartVisible_Glue(CXParam* params, CXResult* result) {
    // The first two parameters are inputs by value; the answer goes out through the third, not the
    // second as in the other getters.
    result->SetLong(
        KV_GetControllerPartVisible(params[0].GetLong(), params[1].GetLong(), params[2].GetLongPtr()));
}

void KV_SetKeysEnabled_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetKeysEnabled(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetKeysEnabled_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetKeysEnabled(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetDragEnabled_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetDragEnabled(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetDragEnabled_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetDragEnabled(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetLooping_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetLooping(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetLooping_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetLooping(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetPlaySelection_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetPlaySelection(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetPlaySelection_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPlaySelection(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetPlayAllFrames_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetPlayAllFrames(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetPlayAllFrames_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPlayAllFrames(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetBadgeUsage_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetBadgeUsage(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetBadgeUsage_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetBadgeUsage(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetMoviePlacement_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetMoviePlacement(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetMoviePlacement_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetMoviePlacement(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetAreaVisible_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetAreaVisible(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetAreaVisible_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetAreaVisible(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_Play_Glue(CXParam* params, CXResult* result) {
    // The second parameter is fetched as a real, unlike the longs of the setters, so a value such
    // as 0.5 keeps its fraction.
    result->SetLong(KV_Play(params[0].GetLong(), params[1].GetNativeReal()));
}

void KV_Stop_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_Stop(params[0].GetLong()));
}

void KV_Step_Glue(CXParam* params, CXResult* result) {
    // Here the second parameter is a long, so KV_Step takes whole numbers where KV_Play takes a
    // real.
    result->SetLong(KV_Step(params[0].GetLong(), params[1].GetLong()));
}
