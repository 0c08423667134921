// QuickTime 7 audio: metering levels, the audio device's channel layout as a movie property, and the
// properties of sound descriptions (their Core Audio stream description and channel layout), read from
// the big-endian description as it lies in the movie file.
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "internal/ByteOrder.h"
#include "quicktime/QTInternal.h"

using namespace tb;
using namespace tb::qt;

namespace {

// Metering calls check the movie and the mix, then copy levels from State(), where the TBQT_ calls
// at the end put them, into the caller's buffers, clipped to the counts given there. Properties
// come as a pair of calls: the info call reports a size and the get call refuses a smaller buffer.
// For sound descriptions, ReadSoundFields must succeed first, since it sets the bounds within
// which FindChannelLayout searches. Successful movie calls also record noErr through SetError,
// while the sound description calls only return their result.
constexpr UInt32 kCanGetNow = 1; // property flag: readable now

UInt32 MixChannels(FourCharCode mix) {
    if (mix == kQTAudioMeter_MonoMix) return 1;
    if (mix == kQTAudioMeter_StereoMix) return 2;
    // Mixes other than mono and stereo follow the device, and a negative channel count is taken as
    // 0.
    return UInt32(State().deviceChannels > 0 ? State().deviceChannels : 0);
}

float MeterLevel(size_t index) {
    const auto& levels = State().meterLevels;
    // Levels that were not supplied read as silence, so a short list is no error.
    return index < levels.size() ? levels[index] : 0.0f;
}

// The structure declares one description inside it, so its sizeof would count one too many.
// Measured from the array's offset, stereo takes 12 + 2 * 20 = 52 bytes and no channels take 12.
ByteCount LayoutSize(UInt32 descriptions) {
    return ByteCount(offsetof(AudioChannelLayout, mChannelDescriptions) +
                     descriptions * sizeof(AudioChannelDescription));
}

// ---- sound descriptions

// The fields of a sound description of version 0, 1 or 2, and where its extension atoms begin.
struct SoundFields {
    OSType format = 0;
    double rate = 0;
    UInt32 channels = 0;
    UInt32 bits = 0;
    UInt32 flags = 0;
    UInt32 bytesPerPacket = 0;
    UInt32 framesPerPacket = 1;
    size_t extensions = 0;
    size_t size = 0;
};

OSStatus ReadSoundFields(SoundDescriptionHandle desc, SoundFields& f) {
    if (!desc || !*desc) return paramErr;
    const auto* b = reinterpret_cast<const uint8_t*>(*desc);
    const Size handleSize = GetHandleSize(reinterpret_cast<Handle>(desc));
    if (handleSize < 36) return invalidSampleDescription;
    // The size written in the description is capped by the real handle size, so later reads
    // bounded by f.size stay inside the block.
    f.size = std::min<size_t>(size_t(handleSize), ReadBE32(b));
    if (f.size < 36) return invalidSampleDescription;
    f.format = ReadBE32(b + 4);
    const uint16_t version = ReadBE16(b + 16);
    f.channels = ReadBE16(b + 24);
    f.bits = ReadBE16(b + 26);
    // The rate is 16.16 fixed point read as unsigned: 0xAC440000 / 65536 is 44100. As a signed
    // number it would come out negative.
    f.rate = ReadBE32(b + 32) / 65536.0;
    f.extensions = 36;
    if (version == 1) {
        // Version 1 adds four 32-bit fields, 36 + 16 = 52, of which two are read.
        if (f.size < 52) return invalidSampleDescription;
        f.framesPerPacket = ReadBE32(b + 36);
        f.bytesPerPacket = ReadBE32(b + 40);
        f.extensions = 52;
    } else if (version == 2) {
        if (f.size < 72) return invalidSampleDescription;
        const uint32_t structSize = ReadBE32(b + 36);
        uint64_t rateBits = ReadBE64(b + 40);
        // The rate is a 64-bit float here. Its bytes are swapped as an integer and then copied
        // over bit for bit, as a cast would convert the number instead.
        std::memcpy(&f.rate, &rateBits, sizeof f.rate);
        f.channels = ReadBE32(b + 48);
        f.bits = ReadBE32(b + 56);
        f.flags = ReadBE32(b + 60);
        f.bytesPerPacket = ReadBE32(b + 64);
        f.framesPerPacket = ReadBE32(b + 68);
        // The description says where its fixed part ends. A value below 72 or beyond the
        // description is not followed, and the extensions are then taken to start at 72.
        f.extensions = structSize >= 72 && structSize <= f.size ? structSize : 72;
    }
    return noErr;
}

// The 'chan' extension's layout (after its version and flags), or null; `length` is what it holds.
const uint8_t* FindChannelLayout(SoundDescriptionHandle desc, const SoundFields& f, size_t& length) {
    const auto* b = reinterpret_cast<const uint8_t*>(*desc);
    size_t at = f.extensions;
    while (at + 8 <= f.size) {
        const size_t atomSize = ReadBE32(b + at);
        // A size below 8 could not cover the atom's own header, and 0 would loop for ever. The
        // walk stops at such an atom and at one that runs past the description.
        if (atomSize < 8 || atomSize > f.size - at) break;
        // 24 bytes is the least that can hold a layout: 8 of header, 4 of version and flags, 12 of
        // fixed layout fields. A smaller one is stepped over and the search goes on.
        if (ReadBE32(b + at + 4) == FOUR_CHAR_CODE("chan") && atomSize >= 8 + 4 + 12) {
            // The 12 bytes taken off are the atom header and the version and flags, so length is
            // at least 12, which LayoutDescriptions relies on.
            length = atomSize - 12;
            return b + at + 12;
        }
        at += atomSize;
    }
    return nullptr;
}

UInt32 LayoutDescriptions(const uint8_t* layout, size_t length) {
    const UInt32 declared = ReadBE32(layout + 8);
    // The declared count is capped by what the atom holds. An atom of 64 bytes gives a length of
    // 52 and (52 - 12) / 20 = 2 descriptions, even if 6 are declared.
    const size_t fit = (length - 12) / sizeof(AudioChannelDescription);
    return UInt32(std::min<size_t>(declared, fit));
}

// These formats are uncompressed, so their packet and frame sizes can be worked out from channels
// and bits instead of being read from the description.
bool IsLinearPCM(OSType format) {
    static const OSType kPCM[] = {FOUR_CHAR_CODE("raw "), FOUR_CHAR_CODE("twos"), FOUR_CHAR_CODE("sowt"),
                                  FOUR_CHAR_CODE("in24"), FOUR_CHAR_CODE("in32"), FOUR_CHAR_CODE("fl32"),
                                  FOUR_CHAR_CODE("fl64"), FOUR_CHAR_CODE("lpcm")};
    for (OSType t : kPCM)
        if (t == format) return true;
    return false;
}

} // namespace

namespace tb::qt {
// The device mix, the pre-effects mix, the post-effects mix, the mono and stereo mixes and the mix of
// the device's channel layout.
bool KnownAudioMix(FourCharCode mix) {
    return mix == FOUR_CHAR_CODE("dev ") || mix == FOUR_CHAR_CODE("pref") || mix == FOUR_CHAR_CODE("post") ||
           mix == FOUR_CHAR_CODE("momx") || mix == FOUR_CHAR_CODE("stmx") || mix == FOUR_CHAR_CODE("dcly");
}
} // namespace tb::qt

// ---- metering levels

OSStatus GetMovieAudioVolumeLevels(Movie theMovie, FourCharCode whatMixToMeter,
                                   QTAudioVolumeLevels* pAveragePowerLevels,
                                   QTAudioVolumeLevels* pPeakHoldLevels) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return invalidMovie;
    // Volume metering has to be switched on for the movie; the peak levels are optional, the
    // averages are not.
    if (!KnownAudioMix(whatMixToMeter) || !pAveragePowerLevels || !m->volumeMetering)
        return Fail<OSStatus>(paramErr, paramErr);
    const UInt32 channels = MixChannels(whatMixToMeter);
    // Channels the caller asks for beyond those of the mix are left unwritten.
    const UInt32 n = std::min(pAveragePowerLevels->numChannels, channels);
    for (UInt32 c = 0; c < n; ++c)
        pAveragePowerLevels->level[c] = MeterLevel(c);
    if (pPeakHoldLevels) {
        const UInt32 p = std::min(pPeakHoldLevels->numChannels, channels);
        for (UInt32 c = 0; c < p; ++c)
            pPeakHoldLevels->level[c] = MeterLevel(channels + c);
    }
    SetError(noErr);
    return noErr;
}

OSStatus GetMovieAudioFrequencyMeteringNumBands(Movie theMovie, FourCharCode whatMixToMeter,
                                                UInt32* outNumBands) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return invalidMovie;
    if (!KnownAudioMix(whatMixToMeter) || !outNumBands) return Fail<OSStatus>(paramErr, paramErr);
    *outNumBands = m->frequencyBands;
    SetError(noErr);
    return noErr;
}

OSStatus GetMovieAudioFrequencyMeteringBandFrequencies(Movie theMovie, FourCharCode whatMixToMeter,
                                                       UInt32 inNumBands, Float32* outBandFrequencies) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return invalidMovie;
    // With no bands set there is no width to divide by; asking for fewer bands than the movie has
    // is fine and gives the lowest ones.
    if (!KnownAudioMix(whatMixToMeter) || !outBandFrequencies || m->frequencyBands == 0 ||
        inNumBands > m->frequencyBands)
        return Fail<OSStatus>(paramErr, paramErr);
    // Bands share the spectrum up to half of 44.1 kHz evenly; each is named by its centre.
    const double width = 22050.0 / m->frequencyBands;
    for (UInt32 i = 0; i < inNumBands; ++i)
        outBandFrequencies[i] = Float32((i + 0.5) * width);
    SetError(noErr);
    return noErr;
}

OSStatus GetMovieAudioFrequencyLevels(Movie theMovie, FourCharCode whatMixToMeter,
                                      QTAudioFrequencyLevels* pAveragePowerLevels) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return invalidMovie;
    if (!KnownAudioMix(whatMixToMeter) || !pAveragePowerLevels || m->frequencyBands == 0)
        return Fail<OSStatus>(paramErr, paramErr);
    const UInt32 channels = std::min(pAveragePowerLevels->numChannels, MixChannels(whatMixToMeter));
    const UInt32 bands = std::min(pAveragePowerLevels->numFrequencyBands, m->frequencyBands);
    // Rows are spaced by the band count the caller gave, not by the smaller number filled in. If
    // the caller has room for 4 bands and the movie has 2, channel 1 starts at index 4 and slots 2
    // and 3 are left as they were.
    const UInt32 stride = pAveragePowerLevels->numFrequencyBands;
    for (UInt32 c = 0; c < channels; ++c)
        for (UInt32 b = 0; b < bands; ++b)
            pAveragePowerLevels->level[c * stride + b] = MeterLevel(c * stride + b);
    SetError(noErr);
    return noErr;
}

// ---- movie properties

OSErr QTGetMoviePropertyInfo(Movie theMovie, QTPropertyClass inPropClass, QTPropertyID inPropID,
                             QTPropertyValueType* outPropType, ByteCount* outPropValueSize,
                             UInt32* outPropertyFlags) {
    if (!FindMovie(theMovie)) return invalidMovie;
    if (inPropClass != kQTPropertyClass_Audio || inPropID != kQTAudioPropertyID_DeviceChannelLayout)
        return Fail<OSErr>(kQTPropertyNotSupportedErr, kQTPropertyNotSupportedErr);
    if (outPropType) *outPropType = FOUR_CHAR_CODE("clay");
    // The size follows the device's present channel count, so a change of device between this call
    // and QTGetMovieProperty can make the buffer too small.
    if (outPropValueSize) *outPropValueSize = LayoutSize(MixChannels(FOUR_CHAR_CODE("dcly")));
    if (outPropertyFlags) *outPropertyFlags = kCanGetNow;
    SetError(noErr);
    return noErr;
}

OSErr QTGetMovieProperty(Movie theMovie, QTPropertyClass inPropClass, QTPropertyID inPropID,
                         ByteCount inPropValueSize, QTPropertyValuePtr outPropValueAddress,
                         ByteCount* outPropValueSizeUsed) {
    if (!FindMovie(theMovie)) return invalidMovie;
    if (inPropClass != kQTPropertyClass_Audio || inPropID != kQTAudioPropertyID_DeviceChannelLayout)
        return Fail<OSErr>(kQTPropertyNotSupportedErr, kQTPropertyNotSupportedErr);
    const UInt32 channels = MixChannels(FOUR_CHAR_CODE("dcly"));
    const ByteCount size = LayoutSize(channels);
    // Nothing is written unless the whole layout fits.
    if (!outPropValueAddress || inPropValueSize < size)
        return Fail<OSErr>(kQTPropertyBadValueSizeErr, kQTPropertyBadValueSizeErr);
    auto* layout = static_cast<AudioChannelLayout*>(outPropValueAddress);
    // Clears the bitmap, flags and coordinates, which are not set below.
    std::memset(layout, 0, size);
    layout->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
    layout->mNumberChannelDescriptions = channels;
    for (UInt32 c = 0; c < channels; ++c)
        layout->mChannelDescriptions[c].mChannelLabel = c + 1; // left, right, centre...
    if (outPropValueSizeUsed) *outPropValueSizeUsed = size;
    SetError(noErr);
    return noErr;
}

// ---- sound description properties

OSStatus QTSoundDescriptionGetPropertyInfo(SoundDescriptionHandle inDesc, QTPropertyClass inPropClass,
                                           QTPropertyID inPropID, QTPropertyValueType* outPropType,
                                           ByteCount* outPropValueSize, UInt32* outPropertyFlags) {
    SoundFields f;
    // The description is read before the property is looked at, so a bad description is reported
    // ahead of an unsupported property.
    if (OSStatus error = ReadSoundFields(inDesc, f)) return error;
    if (inPropClass != kQTPropertyClass_SoundDescription) return kQTPropertyNotSupportedErr;
    ByteCount size = 0;
    if (inPropID == kQTSoundDescriptionPropertyID_AudioStreamBasicDescription) {
        size = sizeof(AudioStreamBasicDescription);
    } else if (inPropID == kQTSoundDescriptionPropertyID_AudioChannelLayout) {
        size_t length = 0;
        const uint8_t* layout = FindChannelLayout(inDesc, f, length);
        // A description without a usable 'chan' extension does not have this property, which
        // differs from having an empty layout.
        if (!layout) return kQTPropertyNotSupportedErr;
        size = LayoutSize(LayoutDescriptions(layout, length));
    } else {
        return kQTPropertyNotSupportedErr;
    }
    if (outPropType) *outPropType = inPropID;
    if (outPropValueSize) *outPropValueSize = size;
    if (outPropertyFlags) *outPropertyFlags = kCanGetNow;
    return noErr;
}

OSStatus QTSoundDescriptionGetProperty(SoundDescriptionHandle inDesc, QTPropertyClass inPropClass,
                                       QTPropertyID inPropID, ByteCount inPropValueSize,
                                       QTPropertyValuePtr outPropValueAddress,
                                       ByteCount* outPropValueSizeUsed) {
    ByteCount size = 0;
    // The info call checks the description and the property and works out the size, so below only
    // the two known properties are left and a layout is known to exist.
    if (OSStatus error =
            QTSoundDescriptionGetPropertyInfo(inDesc, inPropClass, inPropID, nullptr, &size, nullptr))
        return error;
    if (!outPropValueAddress || inPropValueSize < size) return kQTPropertyBadValueSizeErr;
    SoundFields f;
    // The result needs no check, as the info call has just read the same description successfully.
    ReadSoundFields(inDesc, f);
    if (inPropID == kQTSoundDescriptionPropertyID_AudioStreamBasicDescription) {
        AudioStreamBasicDescription d;
        std::memset(&d, 0, sizeof d);
        const bool pcm = IsLinearPCM(f.format);
        d.mSampleRate = f.rate;
        d.mFormatID = pcm ? FOUR_CHAR_CODE("lpcm") : f.format;
        d.mFormatFlags = f.flags;
        d.mChannelsPerFrame = f.channels;
        d.mBitsPerChannel = f.bits;
        d.mFramesPerPacket = pcm ? 1 : f.framesPerPacket;
        // Bits are rounded up to whole bytes per channel: 16-bit stereo gives 2 * 2 = 4, 24-bit
        // stereo 2 * 3 = 6. Compressed formats have no fixed frame size and report 0.
        d.mBytesPerFrame = pcm ? f.channels * ((f.bits + 7) / 8) : 0;
        // A PCM packet is one frame, so both sizes agree; for other formats the value comes from
        // the description and is 0 for version 0.
        d.mBytesPerPacket = pcm ? d.mBytesPerFrame : f.bytesPerPacket;
        std::memcpy(outPropValueAddress, &d, sizeof d);
    } else {
        size_t length = 0;
        const uint8_t* layout = FindChannelLayout(inDesc, f, length);
        // Gives the same count that the size was computed from, so the loop stays inside the
        // buffer just checked.
        const UInt32 n = LayoutDescriptions(layout, length);
        auto* out = static_cast<AudioChannelLayout*>(outPropValueAddress);
        std::memset(out, 0, size);
        out->mChannelLayoutTag = ReadBE32(layout);
        out->mChannelBitmap = ReadBE32(layout + 4);
        out->mNumberChannelDescriptions = n;
        for (UInt32 i = 0; i < n; ++i) {
            const uint8_t* d = layout + 12 + i * sizeof(AudioChannelDescription);
            out->mChannelDescriptions[i].mChannelLabel = ReadBE32(d);
            out->mChannelDescriptions[i].mChannelFlags = ReadBE32(d + 4);
            for (int k = 0; k < 3; ++k) {
                // Coordinates are 32-bit floats in big-endian order, so the bits are swapped as an
                // integer and then copied into the float unchanged.
                const uint32_t bits = ReadBE32(d + 8 + 4 * k);
                std::memcpy(&out->mChannelDescriptions[i].mCoordinates[k], &bits, 4);
            }
        }
    }
    if (outPropValueSizeUsed) *outPropValueSizeUsed = size;
    return noErr;
}

// ---- test controls

void TBQT_SetMeterLevels(const float* levels, long count) {
    // A null pointer or a count of 0 or less empties the list, after which all levels read as 0.
    State().meterLevels.assign(levels, levels + (levels && count > 0 ? count : 0));
}

void TBQT_SetAudioDeviceChannels(long channels) {
    // Stored as given; MixChannels turns a negative value into 0 when it is used.
    State().deviceChannels = channels;
}

void TBQT_SetMaxFrequencyBands(long bands) {
    State().maxFrequencyBands = bands > 0 ? UInt32(bands) : 0;
}
