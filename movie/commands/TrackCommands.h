// The track commands: list, add and delete a movie's tracks, and read or set each track's name,
// usage, offset, dimensions, volume, matrix, layer, graphics mode, dates and sample times. A track
// is addressed by its ID; outputs are cleared first, a reference that is not a live movie gives
// -2010 and an ID without a track the Movie Toolbox's error. Not registered in this edition.
#pragma once

#include "Movies.h"
#include "framework/CXParam.h"

class CArray;

long KV_GetTracks(long movie, CArray* trackIDs, CArray* trackTypes);
long KV_AddTrack(long movie, long* trackID, const unsigned char* type);
long KV_DeleteTrack(long movie, long trackID);
long KV_SetTrackEnabled(long movie, long trackID, long enabled);
long KV_GetTrackEnabled(long movie, long trackID, long* enabled);
long KV_SetTrackName(long movie, long trackID, const unsigned char* name);
long KV_GetTrackName(long movie, long trackID, unsigned char* name);
long KV_SetTrackUsage(long movie, long trackID, long usage);
long KV_GetTrackUsage(long movie, long trackID, long* usage);
long KV_SetTrackOffset(long movie, long trackID, long offset);
long KV_GetTrackOffset(long movie, long trackID, long* offset);
long KV_GetTrackDuration(long movie, long trackID, long* duration);
long KV_SetTrackDimensions(long movie, long trackID, double width, double height);
long KV_GetTrackDimensions(long movie, long trackID, double* width, double* height);
long KV_SetTrackVolume(long movie, long trackID, long volume);
long KV_GetTrackVolume(long movie, long trackID, long* volume);
long KV_SetTrackMatrix(long movie, long trackID, CArray* matrix);
long KV_GetTrackMatrix(long movie, long trackID, CArray* matrix);
long KV_SetTrackLayer(long movie, long trackID, long layer);
long KV_GetTrackLayer(long movie, long trackID, long* layer);
long KV_SetTrackGraphicsMode(long movie, long trackID, long mode, long color);
long KV_GetTrackGraphicsMode(long movie, long trackID, long* mode, long* color);
long KV_GetTrackCreationTime(long movie, long trackID, DateBlock* date, long* time);
long KV_GetTrackModificationTime(long movie, long trackID, DateBlock* date, long* time);
long KV_GetSampleTime(long movie, long trackID, long time, long* sampleStart, long* sampleDuration);
long KV_SetTrackMatte(long movie, long trackID, PicHandle picture);
long KV_GetTrackMatte(long movie, long trackID, PicHandle picture);
long KV_SetTrackClipMask(long movie, long trackID, PicHandle picture);
long KV_GetTrackClipMask(long movie, long trackID, PicHandle picture);
