// The area command and the area commands: a 4D method attaches a movie to a movie area, shows or hides
// the area, its controller and the controller's parts, sets the options, and plays, stops and steps.
// An area reference is the address of a live movie area; any other answers -50.
#pragma once

#include "framework/CXParam.h"

// Declares what 4D code needs to drive a movie area: the area's own entry point, typed KV_
// functions that do one job each, and glue functions that share a single signature. The KV_
// functions take the area reference as their first argument and return a status as a long, so a
// getter hands its value back through a pointer. Settings come in set and get pairs on the same
// area. The functions split into a registered group, which has glue declarations at the end, and
// an unregistered group, which has none.
void KMovie_Area(EventRecord* event, Rect* rect, unsigned char* name, long* reference);

long KV_SetAreaMovie(long area, long movie);
// The return value is the status, not the movie. A caller checks it before using what the pointer
// received; the other getters here work the same way.
long KV_GetAreaMovie(long area, long* movie);
long KV_SetControllerVisible(long area, long visible);
long KV_GetControllerVisible(long area, long* visible);
long KV_SetControllerPartVisible(long area, long part, long visible);
// The part number selects what is asked about, so a caller passes the same number here as to the
// setter to read back one part's state.
long KV_GetControllerPartVisible(long area, long part, long* visible);
long KV_SetKeysEnabled(long area, long enabled);
long KV_GetKeysEnabled(long area, long* enabled);
long KV_SetDragEnabled(long area, long enabled);
long KV_GetDragEnabled(long area, long* enabled);
long KV_SetLooping(long area, long mode);
long KV_GetLooping(long area, long* mode);
long KV_SetPlaySelection(long area, long on);
long KV_GetPlaySelection(long area, long* on);
long KV_SetPlayAllFrames(long area, long on);
long KV_GetPlayAllFrames(long area, long* on);
long KV_SetBadgeUsage(long area, long on);
long KV_GetBadgeUsage(long area, long* on);
long KV_SetMoviePlacement(long area, long placement);
long KV_GetMoviePlacement(long area, long* placement);
long KV_SetAreaVisible(long area, long visible);
long KV_GetAreaVisible(long area, long* visible);
// The rate is a double, the only argument among the registered functions that is not a long or a
// pointer to one, so its glue has to fetch a real parameter.
long KV_Play(long area, double rate);
long KV_Stop(long area);
long KV_Step(long area, long steps);

// Implementations the command table does not register.
long KV_SetEditingEnabled(long area, long on);
long KV_GetEditingEnabled(long area, long* on);
// The event method of an area (area 0: the global handler); -50 for an unknown method or area.
long KV_SetEventHandler(long area, unsigned char* name, long mask);
// The name is written into the caller's buffer and no length is passed, so the caller must provide
// enough room beforehand.
long KV_GetEventHandler(long area, unsigned char* name, long* mask);
long KV_GetControllerType(long area, unsigned char* type);
long KV_GetAreaRect(long area, long* left, long* top, long* right, long* bottom);
// Unlike the other setters, this one and KV_SetMovieRect take their values by address, so a caller
// needs four variables and cannot pass constants.
long KV_SetControllerRect(long area, long* left, long* top, long* right, long* bottom);
long KV_SetMovieRect(long area, long* left, long* top, long* right, long* bottom);
long KV_GetControllerRect(long area, long* left, long* top, long* right, long* bottom);
long KV_GetMovieRect(long area, long* left, long* top, long* right, long* bottom);
long KV_GetControllerInfo(long area, long* info);
long KV_SetMovieScale(long area, double scale);
long KV_GetMovieScale(long area, double* scale);
long KV_SetAreaFlags(long area, long flags);
long KV_GetAreaFlags(long area, long* flags);

// One signature for every glue function lets a table hold them all alike. Registering another
// command takes a glue declaration here beside its typed function.
void KMovie_Area_Glue(CXParam* params, CXResult* result);
void KV_SetAreaMovie_Glue(CXParam* params, CXResult* result);
void KV_GetAreaMovie_Glue(CXParam* params, CXResult* result);
void KV_SetControllerVisible_Glue(CXParam* params, CXResult* result);
void KV_GetControllerVisible_Glue(CXParam* params, CXResult* result);
void KV_SetControllerPartVisible_Glue(CXParam* params, CXResult* result);
void KV_GetControllerPartVisible_Glue(CXParam* params, CXResult* result);
void KV_SetKeysEnabled_Glue(CXParam* params, CXResult* result);
void KV_GetKeysEnabled_Glue(CXParam* params, CXResult* result);
void KV_SetDragEnabled_Glue(CXParam* params, CXResult* result);
void KV_GetDragEnabled_Glue(CXParam* params, CXResult* result);
void KV_SetLooping_Glue(CXParam* params, CXResult* result);
void KV_GetLooping_Glue(CXParam* params, CXResult* result);
void KV_SetPlaySelection_Glue(CXParam* params, CXResult* result);
void KV_GetPlaySelection_Glue(CXParam* params, CXResult* result);
void KV_SetPlayAllFrames_Glue(CXParam* params, CXResult* result);
void KV_GetPlayAllFrames_Glue(CXParam* params, CXResult* result);
void KV_SetBadgeUsage_Glue(CXParam* params, CXResult* result);
void KV_GetBadgeUsage_Glue(CXParam* params, CXResult* result);
void KV_SetMoviePlacement_Glue(CXParam* params, CXResult* result);
void KV_GetMoviePlacement_Glue(CXParam* params, CXResult* result);
void KV_SetAreaVisible_Glue(CXParam* params, CXResult* result);
void KV_GetAreaVisible_Glue(CXParam* params, CXResult* result);
void KV_Play_Glue(CXParam* params, CXResult* result);
void KV_Stop_Glue(CXParam* params, CXResult* result);
void KV_Step_Glue(CXParam* params, CXResult* result);
