// Audio metering: volume and frequency metering sessions on a movie's audio mixes, polled into host
// real arrays, and the description of a sound track's samples and channels. A session reference is the
// address of its record while the record is in its list.
#pragma once

#include "Movies.h"

class CArray;
class CMovie;

struct VolumeMeteringSession {
    CMovie* fMovie;
    OSType fMix;
};
struct FreqMeteringSession {
    CMovie* fMovie;
    OSType fMix;
    UInt32 fBandsAsked;
    UInt32 fBandsGranted;
};

// The session lists live between these two; without them no session can start.
void InitAudioMetering();
void DeinitAudioMetering();
void EndVolumeMeteringSessionsForMovie(CMovie* movie);
void EndFreqMeteringSessionsForMovie(CMovie* movie);
bool IsAVolumeMeteringSession(const void* session);
bool IsAFreqMeteringSession(const void* session);
bool VolumeMeteringSessionForMovieExists(CMovie* movie);
bool FreqMeteringSessionForMovieExists(CMovie* movie);
OSErr GetNumChannelsInMix(CMovie* movie, OSType mix, UInt32* count);
OSErr GetMovieAudioDeviceNumChannels(CMovie* movie, UInt32* count);

// Not registered in this edition.
long KV_StartVolumeMeteringSession(long* session, long movie, const unsigned char* mix);
long KV_StartFreqMeteringSession(long* session, long movie, const unsigned char* mix, long bands);
long KV_EndVolumeMeteringSession(long* session);
long KV_EndFreqMeteringSession(long* session);
long KV_GetVolumeLevels(long session, CArray* levels, CArray* peaks);
long KV_GetFreqMeteringBands(long session, CArray* frequencies);
long KV_GetFrequencyLevels(long session, CArray* levels);
long KV_GetAudioSampleInfo(long movie, long trackID, double* sampleRate, long* channels,
                           long* bitsPerChannel);
long KV_GetAudioChannelLayout(long movie, long trackID, CArray* labels);
