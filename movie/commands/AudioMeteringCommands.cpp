// Audio metering sessions and the sound-track description commands.
#include "movie/commands/AudioMeteringCommands.h"

#include <cstring>
#include <memory>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/CArray.h"
#include "framework/utils/StringUtils.h"
#include "framework/utils/generic_list.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"

#if defined(KV_TARGET_WIN32)
#include "platform/win32qt/Win32Bridges.h" // the metering switches are bound late there
#else
namespace {
// Carries the same name as the late-bound Windows version, so the session code below calls it
// without a platform switch. The status is narrowed to OSErr, the type used for errors throughout.
OSErr LateSetMovieAudioVolumeMeteringEnabled(Movie movie, FourCharCode mix, Boolean enable) {
    return OSErr(SetMovieAudioVolumeMeteringEnabled(movie, mix, enable));
}
// The band count goes both ways: the caller passes the number it wants and QuickTime writes back
// the number it grants. That is why a pointer is passed even to ask for zero.
OSErr LateSetMovieAudioFrequencyMeteringNumBands(Movie movie, FourCharCode mix, UInt32* bands) {
    return OSErr(SetMovieAudioFrequencyMeteringNumBands(movie, mix, bands));
}
} // namespace
#endif

namespace {

// Each list holds the records of the running sessions of one kind. A session reference given to 4D
// is the address of such a record and counts as valid only while the record is listed. Both
// pointers are null before InitAudioMetering and after DeinitAudioMetering, and the code below
// takes null as having no sessions.
generic_list* gVolumeMeteringSessions = nullptr;
generic_list* gFrequencyMeteringSessions = nullptr;

constexpr OSType kMonoMix = 0x6D6F6D78;       // 'momx'
constexpr OSType kStereoMix = 0x73746D78;     // 'stmx'
constexpr OSType kDeviceMix = 0x64636C79;     // 'dcly': the output device's channel layout
constexpr OSType kSoundMedia = 0x736F756E;    // 'soun'
constexpr OSType kAppleLossless = 0x616C6163; // 'alac'

// Accepts the same three mixes that GetNumChannelsInMix can count. A new mix must be added in both
// places, or a session could start whose levels cannot be read.
bool KnownMix(OSType mix) {
    return mix == kMonoMix || mix == kStereoMix || mix == kDeviceMix;
}

// A null list or null item answers false, so a session reference of 0 is never valid. The item is
// not dereferenced here, which allows testing a number that may no longer be a session.
bool InList(generic_list* list, const void* item) {
    return list && item && is_in_list(list, const_cast<void*>(item));
}

// Only converts the number; nothing is checked. Callers must pass the result through
// IsAVolumeMeteringSession or IsAFreqMeteringSession before they cast it to a record and read it.
void* SessionAt(long session) {
    return reinterpret_cast<void*>(intptr_t(session));
}

// Has the untyped shape that first_that and all_such_that expect: the list item comes first, the
// movie searched for second.
int VolumeSessionOfMovie(void* session, void* movie) {
    return static_cast<VolumeMeteringSession*>(session)->fMovie == movie;
}
int FreqSessionOfMovie(void* session, void* movie) {
    return static_cast<FreqMeteringSession*>(session)->fMovie == movie;
}

void EndVolumeSession(VolumeMeteringSession* s) {
    // The record keeps a plain pointer to its movie, which may have gone before the session. Only
    // a movie the factory still knows is dereferenced; for any other, just the record is cleaned
    // up.
    if (CMovieFactory::IsAMovie(s->fMovie))
        LateSetMovieAudioVolumeMeteringEnabled(s->fMovie->fMovie, s->fMix, false);
    // Unlisting comes before the delete, so the list does not keep the address of a freed record
    // that InList would still accept.
    remove_from_list(gVolumeMeteringSessions, s);
    delete s;
}

void EndFreqSession(FreqMeteringSession* s) {
    if (CMovieFactory::IsAMovie(s->fMovie)) {
        // Frequency metering has no on/off switch of its own: asking for zero bands turns it off.
        // The call needs an address, hence the variable.
        UInt32 none = 0;
        LateSetMovieAudioFrequencyMeteringNumBands(s->fMovie->fMovie, s->fMix, &none);
    }
    remove_from_list(gFrequencyMeteringSessions, s);
    delete s;
}

// Adapts the typed function to the callback shape of perform_on_list; the second argument is not
// needed.
void EndVolumeSessionFn(void* s, void*) {
    EndVolumeSession(static_cast<VolumeMeteringSession*>(s));
}
void EndFreqSessionFn(void* s, void*) {
    EndFreqSession(static_cast<FreqMeteringSession*>(s));
}

// Walks a copy: ending a session takes it out of the list.
void EndAll(generic_list* list, generic_list_pred ofMovie, CMovie* movie, generic_list_fn end) {
    if (!list) return;
    // A movie without sessions leaves here, before a copy is built.
    if (movie && !first_that(list, ofMovie, movie)) return;
    // A null movie means every session in the list, otherwise only those of the given movie.
    // DeinitAudioMetering relies on the null case.
    generic_list* copy = movie ? all_such_that(list, ofMovie, movie) : copy_list(list);
    if (!copy) return;
    // Each call removes one record from the original list and deletes it. Afterwards the copy
    // holds addresses of freed records, so it may only be destroyed, not read.
    perform_on_list(copy, end, nullptr);
    destroy_list(&copy);
}

// Empties a real array given for output; other kinds are left as they are.
void EmptyRealArray(CArray* array) {
    // The level commands call this before checking their arguments, so a call that fails does not
    // leave the previous reading in the array.
    if (array && array->IsArrayReal()) array->SetArraySize(0);
}

// The first sample description of a sound track of a live movie.
OSErr SoundDescriptionOf(long movie, long trackID, SoundDescriptionHandle* desc) {
    *desc = nullptr;
    // On success the caller owns the returned handle and must release it with QTMLDisposeHandle.
    // On every failure the output stays null and there is nothing to release.
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    Track track = GetMovieTrack(m->fMovie, trackID);
    if (!track) return invalidTrack;
    Media media = GetTrackMedia(track);
    // Starting from 0 means that a handler query that sets nothing ends in mediaTypesDontMatch
    // rather than in a test of an undefined value.
    OSType type = 0;
    if (media) GetMediaHandlerDescription(media, &type, nullptr, nullptr);
    if (!media || type != kSoundMedia) return mediaTypesDontMatch;
    Handle h = QTMLNewHandle(0); // QuickTime fills it: a block of QuickTime's memory
    if (!h) return memFullErr;
    // The index counts from 1, so only the first description is read, even if the track has
    // several. The call returns no status itself, hence the GetMoviesError after it.
    GetMediaSampleDescription(media, 1, reinterpret_cast<SampleDescriptionHandle>(h));
    OSErr error = GetMoviesError();
    // A handle shorter than the fixed part of a sound description is refused, because callers go
    // on to use it as one.
    if (error == noErr && QTMLGetHandleSize(h) < Size(sizeof(SoundDescription))) error = invalidSampleDescription;
    if (error) {
        QTMLDisposeHandle(h);
        return error;
    }
    *desc = reinterpret_cast<SoundDescriptionHandle>(h);
    return noErr;
}

// The labels of Core Audio's predefined layouts (tag number = tag >> 16), in channel order.
struct LayoutLabels {
    // Up to three tag numbers share one label list. Slots left out are zero: {101, 106} is stored
    // as 101, 106, 0, and LabelsOfTag skips the zero.
    UInt16 tags[3];
    std::vector<SInt32> labels;
};
const std::vector<LayoutLabels>& PredefinedLayouts() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. No tag
    // number occurs in two rows, so the order of the rows does not affect the lookup; the order of
    // labels inside a row does matter.
    static const std::vector<LayoutLabels> kLayouts = {
        {{100}, {42}},
        {{101, 106}, {1, 2}},
        {{102}, {301, 302}},
        {{103}, {38, 39}},
        {{104}, {204, 205}},
        {{105}, {206, 207}},
        {{107}, {200, 201, 202, 203}},
        {{108, 132}, {1, 2, 5, 6}},
        {{109, 118}, {1, 2, 5, 6, 3}},
        {{110, 139, 141}, {1, 2, 5, 6, 3, 9}},
        {{111}, {1, 2, 5, 6, 3, 9, 10, 11}},
        {{112}, {1, 2, 5, 6, 13, 15, 16, 18}},
        {{113}, {1, 2, 3}},
        {{114}, {3, 1, 2}},
        {{115}, {1, 2, 3, 9}},
        {{116}, {3, 1, 2, 9}},
        {{117}, {1, 2, 3, 5, 6}},
        {{119}, {1, 3, 2, 5, 6}},
        {{120}, {3, 1, 2, 5, 6}},
        {{121}, {1, 2, 3, 4, 5, 6}},
        {{122}, {1, 2, 5, 6, 3, 4}},
        {{123}, {1, 3, 2, 5, 6, 4}},
        {{124}, {3, 1, 2, 5, 6, 4}},
        {{125}, {1, 2, 3, 4, 5, 6, 9}},
        {{126, 129}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{127}, {3, 7, 8, 1, 2, 5, 6, 4}},
        {{128}, {1, 2, 3, 4, 5, 6, 33, 34}},
        {{130}, {1, 2, 3, 4, 5, 6, 38, 39}},
        {{131}, {1, 2, 9}},
        {{133}, {1, 2, 4}},
        {{134}, {1, 2, 4, 9}},
        {{135}, {1, 2, 4, 5, 6}},
        {{136}, {1, 2, 3, 4}},
        {{137}, {1, 2, 3, 4, 9}},
        {{138}, {1, 2, 5, 6, 4}},
        {{140, 143}, {1, 2, 5, 6, 3, 33, 34}},
        {{142}, {1, 2, 5, 6, 3, 9, 4}},
        {{144}, {1, 2, 5, 6, 3, 33, 34, 9}},
    };
    return kLayouts;
}

constexpr UInt32 kDiscreteInOrder = 147;
// Marks a channel whose position is unknown, so the array still has one element per channel.
constexpr SInt32 kNoLabel = -1;
constexpr SInt32 kDiscreteLabel = 0x10000;

// The labels of a predefined layout tag: n elements of -1, filled from the table when the tag's
// channel count matches, or numbered for the discrete-in-order layout.
std::vector<SInt32> LabelsOfTag(AudioChannelLayoutTag tag) {
    // A tag packs the layout number in its high 16 bits and the channel count in its low 16 bits.
    // 0x00650002 gives number 101 and n = 2, which the table turns into labels 1 and 2.
    const UInt32 n = tag & 0xFFFF;
    const UInt32 number = tag >> 16;
    std::vector<SInt32> labels(n, kNoLabel);
    if (number == kDiscreteInOrder) {
        // Channels are numbered upward from 0x10000. Tag 0x00930003, number 147 with three
        // channels, yields 65536, 65537 and 65538.
        for (UInt32 i = 0; i < n; ++i)
            labels[i] = kDiscreteLabel + SInt32(i);
        return labels;
    }
    // The channel count must match as well as the number, so a row never returns more or fewer
    // labels than the tag announces. Skipping zero slots matters too: tag 0x00000001 would
    // otherwise match the unused slots of the row for 100 and come back as label 42.
    for (const LayoutLabels& layout : PredefinedLayouts())
        for (UInt16 t : layout.tags)
            if (t != 0 && t == number && layout.labels.size() == n) return layout.labels;
    return labels;
}

OSErr AppendLabels(CArray* array, const std::vector<SInt32>& labels) {
    // Labels go after whatever the array already holds, and elements count from 1. With 3 elements
    // present and 2 labels to add, the size becomes 5 and elements 4 and 5 are written. If the
    // array cannot grow, nothing is written.
    const long start = array->GetArraySize();
    if (OSErr error = array->SetArraySize(start + long(labels.size()))) return error;
    for (size_t i = 0; i < labels.size(); ++i)
        array->AtPut(start + 1 + long(i), long(labels[i]));
    return noErr;
}

} // namespace

// ---- lists

void InitAudioMetering() {
    // Creates only a list that is missing, so calling this again keeps the sessions already
    // running.
    if (!gVolumeMeteringSessions) initialize_list(&gVolumeMeteringSessions);
    if (!gFrequencyMeteringSessions) initialize_list(&gFrequencyMeteringSessions);
}

void DeinitAudioMetering() {
    // Sessions must end before the lists are destroyed, because ending one switches off metering
    // in its movie and takes the record out of the global list.
    EndAll(gVolumeMeteringSessions, VolumeSessionOfMovie, nullptr, EndVolumeSessionFn);
    EndAll(gFrequencyMeteringSessions, FreqSessionOfMovie, nullptr, EndFreqSessionFn);
    if (gVolumeMeteringSessions) destroy_list(&gVolumeMeteringSessions);
    if (gFrequencyMeteringSessions) destroy_list(&gFrequencyMeteringSessions);
    // With null pointers the session tests answer false and the start commands answer paramErr
    // until InitAudioMetering runs again.
    gVolumeMeteringSessions = nullptr;
    gFrequencyMeteringSessions = nullptr;
}

// Call this while the factory still knows the movie if metering is to be switched off in
// QuickTime; later on, only the records are freed. The movie must not be null, since null would
// end the sessions of all movies.
void EndVolumeMeteringSessionsForMovie(CMovie* movie) {
    EndAll(gVolumeMeteringSessions, VolumeSessionOfMovie, movie, EndVolumeSessionFn);
}

void EndFreqMeteringSessionsForMovie(CMovie* movie) {
    EndAll(gFrequencyMeteringSessions, FreqSessionOfMovie, movie, EndFreqSessionFn);
}

bool IsAVolumeMeteringSession(const void* session) {
    return InList(gVolumeMeteringSessions, session);
}

bool IsAFreqMeteringSession(const void* session) {
    return InList(gFrequencyMeteringSessions, session);
}

// True as soon as one session of the movie is found, whatever its mix.
bool VolumeMeteringSessionForMovieExists(CMovie* movie) {
    return gVolumeMeteringSessions && first_that(gVolumeMeteringSessions, VolumeSessionOfMovie, movie);
}

bool FreqMeteringSessionForMovieExists(CMovie* movie) {
    return gFrequencyMeteringSessions && first_that(gFrequencyMeteringSessions, FreqSessionOfMovie, movie);
}

OSErr GetMovieAudioDeviceNumChannels(CMovie* movie, UInt32* count) {
    *count = 0;
    ByteCount size = 0;
    // A channel layout varies in length, so its size is asked for first and the property is then
    // read into a buffer of that size.
    OSErr error = QTGetMoviePropertyInfo(movie->fMovie, kQTPropertyClass_Audio,
                                         kQTAudioPropertyID_DeviceChannelLayout, nullptr, &size, nullptr);
    if (error) return error;
    // AudioChannelLayout ends in an array declared with one element. Its fixed head is therefore
    // the whole size less one description, 32 - 20 = 12 bytes, and anything shorter has no channel
    // count to read.
    if (size < sizeof(AudioChannelLayout) - sizeof(AudioChannelDescription)) return paramErr;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) return memFullErr;
    error = QTGetMovieProperty(movie->fMovie, kQTPropertyClass_Audio, kQTAudioPropertyID_DeviceChannelLayout,
                               size, buffer.get(), nullptr);
    if (error) return error;
    AudioChannelLayout layout;
    // Copies only the 12-byte head into an aligned local. The description in the local stays unset
    // and must not be read.
    std::memcpy(&layout, buffer.get(), sizeof layout - sizeof(AudioChannelDescription));
    *count = layout.mNumberChannelDescriptions;
    return noErr;
}

// Mono and stereo have fixed counts; the device mix depends on the output device, so the level
// commands ask again at each reading instead of storing the count in the session.
OSErr GetNumChannelsInMix(CMovie* movie, OSType mix, UInt32* count) {
    *count = 0;
    if (mix == kMonoMix)
        *count = 1;
    else if (mix == kStereoMix)
        *count = 2;
    else if (mix == kDeviceMix)
        return GetMovieAudioDeviceNumChannels(movie, count);
    else
        return paramErr;
    return noErr;
}

// ---- sessions

long KV_StartVolumeMeteringSession(long* session, long movie, const unsigned char* mixText) {
    if (!session) return paramErr;
    *session = 0;
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    // A missing text becomes 0, which KnownMix refuses, so it ends in paramErr like an unknown
    // mix.
    const OSType mix = mixText ? StringToOSType(mixText) : 0;
    if (!KnownMix(mix) || !gVolumeMeteringSessions) return paramErr;
    // The record is allocated before metering is switched on, so running out of memory here leaves
    // nothing to undo in QuickTime.
    auto* record = new (std::nothrow) VolumeMeteringSession{m, mix};
    if (!record) return memFullErr;
    if (OSErr error = LateSetMovieAudioVolumeMeteringEnabled(m->fMovie, mix, true)) {
        delete record;
        return error;
    }
    // If the record cannot be listed, no valid reference to it can exist and no command could end
    // it. Metering is therefore switched off and the record freed here, without EndVolumeSession,
    // which expects a listed record.
    if (!add_to_end(gVolumeMeteringSessions, record)) {
        LateSetMovieAudioVolumeMeteringEnabled(m->fMovie, mix, false);
        delete record;
        return memFullErr;
    }
    *session = long(reinterpret_cast<intptr_t>(record));
    return noErr;
}

long KV_StartFreqMeteringSession(long* session, long movie, const unsigned char* mixText, long bands) {
    if (!session) return paramErr;
    *session = 0;
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return invalidMovie;
    const OSType mix = mixText ? StringToOSType(mixText) : 0;
    // A negative band count must be refused before the conversion to UInt32, where -1 would become
    // 4294967295.
    if (!KnownMix(mix) || !gFrequencyMeteringSessions || bands < 0) return paramErr;
    // Both counts start at the number requested. The next call receives the address of
    // fBandsGranted, so QuickTime may change that one: 64 asked for might become 32 granted.
    // Reading levels later relies on the granted number.
    auto* record = new (std::nothrow) FreqMeteringSession{m, mix, UInt32(bands), UInt32(bands)};
    if (!record) return memFullErr;
    if (OSErr error = LateSetMovieAudioFrequencyMeteringNumBands(m->fMovie, mix, &record->fBandsGranted)) {
        delete record;
        return error;
    }
    if (!add_to_end(gFrequencyMeteringSessions, record)) {
        UInt32 none = 0;
        LateSetMovieAudioFrequencyMeteringNumBands(m->fMovie, mix, &none);
        delete record;
        return memFullErr;
    }
    *session = long(reinterpret_cast<intptr_t>(record));
    return noErr;
}

long KV_EndVolumeMeteringSession(long* session) {
    // Takes the caller's variable by address in order to reset it to 0 after the session ends.
    // Ending the same variable twice then answers paramErr, since 0 is not a session.
    if (!session || !IsAVolumeMeteringSession(SessionAt(*session))) return paramErr;
    EndVolumeSession(static_cast<VolumeMeteringSession*>(SessionAt(*session)));
    *session = 0;
    return noErr;
}

long KV_EndFreqMeteringSession(long* session) {
    if (!session || !IsAFreqMeteringSession(SessionAt(*session))) return paramErr;
    EndFreqSession(static_cast<FreqMeteringSession*>(SessionAt(*session)));
    *session = 0;
    return noErr;
}

// ---- levels

long KV_GetVolumeLevels(long session, CArray* levels, CArray* peaks) {
    EmptyRealArray(levels);
    EmptyRealArray(peaks);
    if (!IsAVolumeMeteringSession(SessionAt(session)) || !levels || !levels->IsArrayReal()) return paramErr;
    // Peaks are optional. A null or undefined array leaves them out, a real array asks for them,
    // and an array of any other type is an error.
    const bool wantPeaks = peaks && peaks->IsArrayReal();
    if (peaks && !wantPeaks && !peaks->IsUndefined()) return paramErr;
    auto* s = static_cast<VolumeMeteringSession*>(SessionAt(session));
    UInt32 channels = 0;
    if (OSErr error = GetNumChannelsInMix(s->fMovie, s->fMix, &channels)) return error;
    // The record is a channel count followed by one Float32 per channel: stereo takes 4 + 2 * 4 =
    // 12 bytes. At least one level is allowed for, even with zero channels.
    const size_t bytes = sizeof(UInt32) + sizeof(Float32) * (channels > 0 ? channels : 1);
    std::unique_ptr<char[]> averageBuffer(new (std::nothrow) char[bytes]());
    std::unique_ptr<char[]> peakBuffer(wantPeaks ? new (std::nothrow) char[bytes]() : nullptr);
    if (!averageBuffer || (wantPeaks && !peakBuffer)) return memFullErr;
    auto* average = reinterpret_cast<QTAudioVolumeLevels*>(averageBuffer.get());
    auto* peak = reinterpret_cast<QTAudioVolumeLevels*>(peakBuffer.get());
    // QuickTime reads this count to learn how much room the record has, so it must be set before
    // the call. A null peak record tells it to leave the peaks out.
    average->numChannels = channels;
    if (peak) peak->numChannels = channels;
    OSErr error = OSErr(GetMovieAudioVolumeLevels(s->fMovie->fMovie, s->fMix, average, peak));
    if (error) return error;
    // The array grows only once the levels have been read, so an error from QuickTime leaves it
    // empty. Level c goes to element c + 1.
    if ((error = levels->SetArraySize(long(channels)))) return error;
    for (UInt32 c = 0; c < channels; ++c)
        levels->AtPut(long(c) + 1, double(average->level[c]));
    if (peak) {
        // If this resize fails, the average levels are already in their array although an error is
        // returned.
        if ((error = peaks->SetArraySize(long(channels)))) return error;
        for (UInt32 c = 0; c < channels; ++c)
            peaks->AtPut(long(c) + 1, double(peak->level[c]));
    }
    return noErr;
}

long KV_GetFreqMeteringBands(long session, CArray* frequencies) {
    EmptyRealArray(frequencies);
    if (!IsAFreqMeteringSession(SessionAt(session)) || !frequencies || !frequencies->IsArrayReal())
        return paramErr;
    auto* s = static_cast<FreqMeteringSession*>(SessionAt(session));
    // Uses the granted number of bands, not the requested one, so the result lines up with the
    // columns of KV_GetFrequencyLevels.
    const UInt32 bands = s->fBandsGranted;
    // Holds at least one value, so that data() points to real storage even with zero bands.
    std::vector<Float32> values(bands > 0 ? bands : 1);
    OSErr error = OSErr(
        GetMovieAudioFrequencyMeteringBandFrequencies(s->fMovie->fMovie, s->fMix, bands, values.data()));
    if (error) return error;
    if ((error = frequencies->SetArraySize(long(bands)))) return error;
    for (UInt32 b = 0; b < bands; ++b)
        frequencies->AtPut(long(b) + 1, double(values[b]));
    return noErr;
}

long KV_GetFrequencyLevels(long session, CArray* levels) {
    if (levels && levels->Is2DArrayReal()) levels->SetArraySize(0);
    if (!IsAFreqMeteringSession(SessionAt(session)) || !levels || !levels->Is2DArrayReal()) return paramErr;
    auto* s = static_cast<FreqMeteringSession*>(SessionAt(session));
    UInt32 channels = 0;
    if (OSErr error = GetNumChannelsInMix(s->fMovie, s->fMix, &channels)) return error;
    const UInt32 bands = s->fBandsGranted;
    const size_t count = size_t(channels) * bands;
    // Two counts come before the levels: 2 channels of 4 bands need 8 + 8 * 4 = 40 bytes.
    const size_t bytes = 2 * sizeof(UInt32) + sizeof(Float32) * (count > 0 ? count : 1);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]());
    if (!buffer) return memFullErr;
    auto* record = reinterpret_cast<QTAudioFrequencyLevels*>(buffer.get());
    record->numChannels = channels;
    record->numFrequencyBands = bands;
    OSErr error = OSErr(GetMovieAudioFrequencyLevels(s->fMovie->fMovie, s->fMix, record));
    if (error) return error;
    if ((error = levels->SetArraySize(long(channels)))) return error;
    SArrayLocker lock(levels); // the row table stays put while the rows grow
    for (UInt32 c = 1; c <= channels; ++c) {
        // Each channel is a row and each band a column, and every row gets its own size. If one
        // row fails to grow, the rows before it stay filled. The record stores the channels one
        // after another: with 4 bands, channel 2, band 3 is level 1 * 4 + 2 = 6.
        if ((error = levels->SetRowSize(long(c), long(bands)))) return error;
        for (UInt32 b = 1; b <= bands; ++b)
            levels->AtPut(long(c), long(b), double(record->level[(c - 1) * bands + (b - 1)]));
    }
    return noErr;
}

// ---- sound descriptions

long KV_GetAudioSampleInfo(long movie, long trackID, double* sampleRate, long* channels,
                           long* bitsPerChannel) {
    // Each output may be null. Those given are zeroed first, so they read 0 after any error.
    if (sampleRate) *sampleRate = 0;
    if (channels) *channels = 0;
    if (bitsPerChannel) *bitsPerChannel = 0;
    SoundDescriptionHandle desc = nullptr;
    if (OSErr error = SoundDescriptionOf(movie, trackID, &desc)) return error;
    AudioStreamBasicDescription asbd;
    std::memset(&asbd, 0, sizeof asbd);
    OSErr error = OSErr(QTSoundDescriptionGetProperty(
        desc, kQTPropertyClass_SoundDescription, kQTSoundDescriptionPropertyID_AudioStreamBasicDescription,
        sizeof asbd, &asbd, nullptr));
    // Released before the error test, so the handle is freed on both paths.
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
    if (error) return error;
    long bits = long(asbd.mBitsPerChannel);
    // Apple Lossless is compressed and reports 0 bits per channel; its format flags give the depth
    // of the source instead. Flag 3 answers 24 bits, and flags outside 1 to 4 leave the answer at
    // 0.
    if (bits == 0 && asbd.mFormatID == kAppleLossless) {
        static const long kLosslessBits[] = {0, 16, 20, 24, 32};
        if (asbd.mFormatFlags >= 1 && asbd.mFormatFlags <= 4) bits = kLosslessBits[asbd.mFormatFlags];
    }
    if (sampleRate) *sampleRate = asbd.mSampleRate;
    if (channels) *channels = long(asbd.mChannelsPerFrame);
    if (bitsPerChannel) *bitsPerChannel = bits;
    return noErr;
}

long KV_GetAudioChannelLayout(long movie, long trackID, CArray* labels) {
    if (!labels || !labels->IsArrayLongint()) return paramErr;
    // Emptied before the movie and track are looked up, so an invalid reference leaves no old
    // labels behind. It also makes AppendLabels start at element 1.
    if (OSErr error = labels->SetArraySize(0)) return error;
    SoundDescriptionHandle desc = nullptr;
    if (OSErr error = SoundDescriptionOf(movie, trackID, &desc)) return error;
    ByteCount size = 0;
    OSErr error = OSErr(QTSoundDescriptionGetPropertyInfo(desc, kQTPropertyClass_SoundDescription,
                                                          kQTSoundDescriptionPropertyID_AudioChannelLayout,
                                                          nullptr, &size, nullptr));
    if (error) {
        // No layout: the channels of the description, stereo as left and right, anything else mono.
        AudioStreamBasicDescription asbd;
        // Zeroed because the status of the next call is not checked: if it sets nothing, n is 0
        // and no labels are added.
        std::memset(&asbd, 0, sizeof asbd);
        QTSoundDescriptionGetProperty(desc, kQTPropertyClass_SoundDescription,
                                      kQTSoundDescriptionPropertyID_AudioStreamBasicDescription, sizeof asbd,
                                      &asbd, nullptr);
        const UInt32 n = asbd.mChannelsPerFrame;
        QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
        // Two channels give 1 and 2; any other count repeats 42, so six channels give six times
        // 42.
        std::vector<SInt32> fallback = n == 2 ? std::vector<SInt32>{1, 2} : std::vector<SInt32>(n, 42);
        if (OSErr appendError = AppendLabels(labels, fallback)) return appendError;
        // The error of the layout query is returned even though the labels were filled in, so a
        // caller can have both an error and a usable array.
        return error;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]());
    if (!buffer) {
        QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
        return memFullErr;
    }
    error = OSErr(QTSoundDescriptionGetProperty(desc, kQTPropertyClass_SoundDescription,
                                                kQTSoundDescriptionPropertyID_AudioChannelLayout, size,
                                                buffer.get(), nullptr));
    QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
    if (error) return error;
    AudioChannelLayout head;
    std::memcpy(&head, buffer.get(), sizeof head - sizeof(AudioChannelDescription));
    std::vector<SInt32> result;
    if (head.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelBitmap) {
        // Bit k stands for label k + 1, in rising order. Bitmap 0x33 has bits 0, 1, 4 and 5 set
        // and gives labels 1, 2, 5 and 6. Bits above 17 are ignored.
        for (int bit = 0; bit <= 17; ++bit)
            if (head.mChannelBitmap & (1u << bit)) result.push_back(bit + 1);
    } else if (head.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions) {
        const size_t fit =
            (size - (sizeof head - sizeof(AudioChannelDescription))) / sizeof(AudioChannelDescription);
        // Takes the smaller of the announced count and what the property has room for. A size of
        // 52 holds (52 - 12) / 20 = 2 descriptions, so a head announcing 6 still yields 2.
        const size_t n = std::min<size_t>(head.mNumberChannelDescriptions, fit);
        for (size_t i = 0; i < n; ++i) {
            AudioChannelDescription d;
            // Copied into a local because the bytes sit in a plain char buffer. Description i
            // starts at 12 + i * 20, so the second begins at byte 32.
            std::memcpy(&d, buffer.get() + offsetof(AudioChannelLayout, mChannelDescriptions) + i * sizeof d,
                        sizeof d);
            result.push_back(SInt32(d.mChannelLabel));
        }
    } else {
        // Neither a bitmap nor descriptions: the tag alone names the layout, and a tag absent from
        // the table gives -1 for each channel.
        result = LabelsOfTag(head.mChannelLayoutTag);
    }
    return AppendLabels(labels, result);
}
