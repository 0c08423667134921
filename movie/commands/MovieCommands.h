// The movie commands: open, free and inspect movies, and set their time, volume and selection.
// Each takes plain values and pointers into the host's storage and answers an error code (0 for
// success); outputs are cleared first, so a refused call hands back zeros. Also the implementations
// this edition does not register.
#pragma once

#include "Movies.h"
#include "framework/CXParam.h"

class CArray;
class CTextBlock;

enum { kMovieShownInAreaErr = -29100 };

long KV_NewMovieFromFile(long* movie, CTextBlock* path);
long KV_NewMovieFromURL(long* movie, CTextBlock* url);
long KV_FreeMovie(long* movie);
long KV_IsVRMovie(long movie, long* isVR);
long KV_GetMovieDimensions(long movie, double* width, double* height);
long KV_SetSoundVolume(long movie, long volume);
long KV_GetSoundVolume(long movie, long* volume);
long KV_GetRate(long movie, double* rate);
long KV_SetSelection(long movie, long start, long duration);
long KV_GetSelection(long movie, long* start, long* duration);
long KV_GetMovieCreationTime(long movie, DateBlock* date, long* time);
long KV_GetMovieModificationTime(long movie, DateBlock* date, long* time);
long KV_GetTimeScale(long movie, long* scale);
long KV_GetDuration(long movie, long* duration);
long KV_SetCurrentTime(long movie, long time);
long KV_GetCurrentTime(long movie, long* time);
long KV_GetPreferredVolume(long movie, long* volume);
long KV_GetPreferredRate(long movie, double* rate);
long KV_GetPreviewTime(long movie, long* start, long* duration);
long KV_GetPosterTime(long movie, long* time);

// Not registered in this edition.
long KV_NewMovie(long* movie);
long KV_NewMovieFromBLOB(long* movie, Handle blob);
long KV_NewMovieFromScrap(long* movie);
long KV_SetTimeScale(long movie, long scale);
long KV_SetPreferredVolume(long movie, short volume);
long KV_SetPreferredRate(long movie, double rate);
long KV_SetPreviewTime(long movie, long start, long duration);
long KV_SetPosterTime(long movie, long time);
long KV_SetActiveSegment(long movie, long start, long duration);
long KV_GetActiveSegment(long movie, long* start, long* duration);
long KV_GetMovieFrameRate(long movie, double* rate);
long KV_GetMovieControllerType(long movie, unsigned char* type);
long KV_SetMovieControllerType(long movie, const unsigned char* type);
long KV_SetPreviewTracks(long movie, CArray* trackIDs);
long KV_GetPreviewTracks(long movie, CArray* trackIDs);
long KV_SetPosterTracks(long movie, CArray* trackIDs);
long KV_GetPosterTracks(long movie, CArray* trackIDs);

// Seconds since 1904 as a host date and a time of day in seconds.
void SplitDate(unsigned long seconds, DateBlock* date, long* time);

// The frame rate of the movie's first track with a video frame rate (0 without one).
OSErr GetMovieFPS(Movie movie, Fixed* fps);

void KV_NewMovieFromFile_Glue(CXParam* params, CXResult* result);
void KV_NewMovieFromURL_Glue(CXParam* params, CXResult* result);
void KV_FreeMovie_Glue(CXParam* params, CXResult* result);
void KV_IsVRMovie_Glue(CXParam* params, CXResult* result);
void KV_GetMovieDimensions_Glue(CXParam* params, CXResult* result);
void KV_SetSoundVolume_Glue(CXParam* params, CXResult* result);
void KV_GetSoundVolume_Glue(CXParam* params, CXResult* result);
void KV_GetRate_Glue(CXParam* params, CXResult* result);
void KV_SetSelection_Glue(CXParam* params, CXResult* result);
void KV_GetSelection_Glue(CXParam* params, CXResult* result);
void KV_GetMovieCreationTime_Glue(CXParam* params, CXResult* result);
void KV_GetMovieModificationTime_Glue(CXParam* params, CXResult* result);
void KV_GetTimeScale_Glue(CXParam* params, CXResult* result);
void KV_GetDuration_Glue(CXParam* params, CXResult* result);
void KV_SetCurrentTime_Glue(CXParam* params, CXResult* result);
void KV_GetCurrentTime_Glue(CXParam* params, CXResult* result);
void KV_GetPreferredVolume_Glue(CXParam* params, CXResult* result);
void KV_GetPreferredRate_Glue(CXParam* params, CXResult* result);
void KV_GetPreviewTime_Glue(CXParam* params, CXResult* result);
void KV_GetPosterTime_Glue(CXParam* params, CXResult* result);

// Pictures of a movie's frames.
long KV_GetPosterPict(long movie, PicHandle* picture);
long KV_GetMoviePict(long movie, long time, PicHandle* picture);
void KV_GetPosterPict_Glue(CXParam* params, CXResult* result);
void KV_GetMoviePict_Glue(CXParam* params, CXResult* result);
