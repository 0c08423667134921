// Each registered command's number, name, parameter kinds and glue; every registered entry has its
// glue, and every other slot is empty (all zero).
#include "movie/KavimoGlueTable.h"

#include <initializer_list>

#include "movie/commands/AnnotationCommands.h"
#include "movie/commands/FileCommands.h"
#include "movie/commands/AreaCommands.h"
#include "movie/commands/MovieCommands.h"
#include "movie/commands/VersionCommands.h"

namespace {

// Kind bytes: the value kind in the low six bits; 0x80 passed in, 0x40 written.
enum : UInt8 {
    // Long is kind 9, so a long the command only receives is 0x80 + 0x09 = 0x89. The byte has to
    // match how the glue uses the parameter, since the kind and the direction are both packed in
    // it.
    LongIn = 0x89,
    LongOut = 0x49,
    // Both direction bits are set: 0x80 + 0x40 + 0x09 = 0xC9. KV_FreeMovie takes its reference
    // this way, so the parameter is declared as written as well as read.
    LongInOut = 0xC9,
    RealIn = 0x81,
    RealOut = 0x41,
    TextIn = 0x82,
    TextOut = 0x42,
    TextInOut = 0xC2,
    // Kind 0x18, a different kind from the 0x02 of the Text constants. The two are not
    // interchangeable: KV_GetMovieAnnotation declares a StrIn and a TextOut side by side.
    StrIn = 0x98,
    StrOut = 0x58,
    DateOut = 0x44,
    TimeOut = 0x4B,
    PictOut = 0x4A,
    // An array has a kind of its own: 0x55 is 0x40 + 0x15, not StrOut with another bit added.
    StrArrayOut = 0x55,
};

// Builds the record of an ordinary command from its name, its kind bytes in parameter order and
// its glue. The list must fit fParamKinds, because the copy loop has no bound of its own.
constexpr CommandEntry Entry(const char* name, std::initializer_list<UInt8> kinds, GlueProc glue) {
    // Zeroes the whole record first, so the kind slots past the last parameter stay 0.
    CommandEntry e{};
    e.fName = name;
    e.fFlags = 0;
    // The count comes from the list itself, so the two cannot disagree: KV_SetSelection lists
    // three LongIn and gets 3.
    e.fParamCount = SInt32(kinds.size());
    int i = 0;
    // List position becomes parameter position. KV_ConvertFileToMovieFile stores 0x82, 0xC2, 0x89,
    // 0x89 in slots 0 to 3.
    for (UInt8 k : kinds)
        e.fParamKinds[i++] = k;
    // The same byte as LongOut: a command made here returns a long, apart from whatever it writes
    // to its parameters.
    e.fResultKind = 0x49;
    e.fGlue = glue;
    return e;
}

// Fills a zeroed table by command number, so the order of the calls has no effect and gaps in the
// numbering stay empty slots. A number used twice would silently keep the later entry.
constexpr KavimoGlueTable Build() {
    KavimoGlueTable t{};
    // Command numbers start at 1 and slots at 0, so command 7 lands in fEntries[6].
    // KavimoPlug::CommandNeedsQuickTime subtracts 1 in the same way. The number must lie between 1
    // and 360.
    auto set = [&t](int number, CommandEntry e) { t.fEntries[number - 1] = e; };
    // Set up by hand because Entry would give it no flags and a long result. The area carries
    // kCommandIsArea, returns nothing, and keeps a parameter count of 0 from the zeroed record.
    CommandEntry area{};
    area.fName = "KMovie_Area";
    area.fFlags = SInt32(kCommandIsArea);
    area.fResultKind = 0;
    area.fGlue = KMovie_Area_Glue;
    set(1, area);
    set(7, Entry("KV_GetVersion", {StrOut, StrOut}, KV_GetVersion_Glue));
    set(8, Entry("KV_GetQuickTimeVersion", {StrOut}, KV_GetQuickTimeVersion_Glue));
    set(9, Entry("KV_GetQuickTimeVRVersion", {StrOut}, KV_GetQuickTimeVRVersion_Glue));
    set(12, Entry("KV_NewMovieFromFile", {LongOut, TextInOut}, KV_NewMovieFromFile_Glue));
    set(13, Entry("KV_NewMovieFromURL", {LongOut, TextInOut}, KV_NewMovieFromURL_Glue));
    set(15, Entry("KV_FreeMovie", {LongInOut}, KV_FreeMovie_Glue));
    set(16, Entry("KV_SetAreaMovie", {LongIn, LongIn}, KV_SetAreaMovie_Glue));
    set(17, Entry("KV_GetAreaMovie", {LongIn, LongOut}, KV_GetAreaMovie_Glue));
    set(18, Entry("KV_SetControllerVisible", {LongIn, LongIn}, KV_SetControllerVisible_Glue));
    set(19, Entry("KV_GetControllerVisible", {LongIn, LongOut}, KV_GetControllerVisible_Glue));
    set(20, Entry("KV_SetControllerPartVisible", {LongIn, LongIn, LongIn}, KV_SetControllerPartVisible_Glue));
    set(21,
        Entry("KV_GetControllerPartVisible", {LongIn, LongIn, LongOut}, KV_GetControllerPartVisible_Glue));
    set(22, Entry("KV_SetKeysEnabled", {LongIn, LongIn}, KV_SetKeysEnabled_Glue));
    set(23, Entry("KV_GetKeysEnabled", {LongIn, LongOut}, KV_GetKeysEnabled_Glue));
    set(24, Entry("KV_SetDragEnabled", {LongIn, LongIn}, KV_SetDragEnabled_Glue));
    set(25, Entry("KV_GetDragEnabled", {LongIn, LongOut}, KV_GetDragEnabled_Glue));
    set(28, Entry("KV_SetLooping", {LongIn, LongIn}, KV_SetLooping_Glue));
    set(29, Entry("KV_GetLooping", {LongIn, LongOut}, KV_GetLooping_Glue));
    set(30, Entry("KV_SetPlaySelection", {LongIn, LongIn}, KV_SetPlaySelection_Glue));
    set(31, Entry("KV_GetPlaySelection", {LongIn, LongOut}, KV_GetPlaySelection_Glue));
    set(32, Entry("KV_SetPlayAllFrames", {LongIn, LongIn}, KV_SetPlayAllFrames_Glue));
    set(33, Entry("KV_GetPlayAllFrames", {LongIn, LongOut}, KV_GetPlayAllFrames_Glue));
    set(34, Entry("KV_SetBadgeUsage", {LongIn, LongIn}, KV_SetBadgeUsage_Glue));
    set(35, Entry("KV_GetBadgeUsage", {LongIn, LongOut}, KV_GetBadgeUsage_Glue));
    set(41, Entry("KV_SetMoviePlacement", {LongIn, LongIn}, KV_SetMoviePlacement_Glue));
    set(42, Entry("KV_GetMoviePlacement", {LongIn, LongOut}, KV_GetMoviePlacement_Glue));
    set(50, Entry("KV_SetAreaVisible", {LongIn, LongIn}, KV_SetAreaVisible_Glue));
    set(51, Entry("KV_GetAreaVisible", {LongIn, LongOut}, KV_GetAreaVisible_Glue));
    set(52, Entry("KV_Play", {LongIn, RealIn}, KV_Play_Glue));
    set(53, Entry("KV_Stop", {LongIn}, KV_Stop_Glue));
    set(54, Entry("KV_Step", {LongIn, LongIn}, KV_Step_Glue));
    set(56, Entry("KV_IsVRMovie", {LongIn, LongOut}, KV_IsVRMovie_Glue));
    set(57, Entry("KV_GetMovieDimensions", {LongIn, RealOut, RealOut}, KV_GetMovieDimensions_Glue));
    set(58, Entry("KV_SetSoundVolume", {LongIn, LongIn}, KV_SetSoundVolume_Glue));
    set(59, Entry("KV_GetSoundVolume", {LongIn, LongOut}, KV_GetSoundVolume_Glue));
    set(60, Entry("KV_GetRate", {LongIn, RealOut}, KV_GetRate_Glue));
    set(61, Entry("KV_SetSelection", {LongIn, LongIn, LongIn}, KV_SetSelection_Glue));
    set(62, Entry("KV_GetSelection", {LongIn, LongOut, LongOut}, KV_GetSelection_Glue));
    set(67, Entry("KV_GetMovieCreationTime", {LongIn, DateOut, TimeOut}, KV_GetMovieCreationTime_Glue));
    set(68,
        Entry("KV_GetMovieModificationTime", {LongIn, DateOut, TimeOut}, KV_GetMovieModificationTime_Glue));
    set(70, Entry("KV_GetTimeScale", {LongIn, LongOut}, KV_GetTimeScale_Glue));
    set(71, Entry("KV_GetDuration", {LongIn, LongOut}, KV_GetDuration_Glue));
    set(72, Entry("KV_SetCurrentTime", {LongIn, LongIn}, KV_SetCurrentTime_Glue));
    set(73, Entry("KV_GetCurrentTime", {LongIn, LongOut}, KV_GetCurrentTime_Glue));
    set(75, Entry("KV_GetPreferredVolume", {LongIn, LongOut}, KV_GetPreferredVolume_Glue));
    set(77, Entry("KV_GetPreferredRate", {LongIn, RealOut}, KV_GetPreferredRate_Glue));
    set(79, Entry("KV_GetPreviewTime", {LongIn, LongOut, LongOut}, KV_GetPreviewTime_Glue));
    set(83, Entry("KV_GetPosterTime", {LongIn, LongOut}, KV_GetPosterTime_Glue));
    set(86, Entry("KV_GetPosterPict", {LongIn, PictOut}, KV_GetPosterPict_Glue));
    set(87, Entry("KV_GetMoviePict", {LongIn, LongIn, PictOut}, KV_GetMoviePict_Glue));
    set(169, Entry("KV_ConvertFileToMovieFile", {TextIn, TextInOut, LongIn, LongIn},
                   KV_ConvertFileToMovieFile_Glue));
    set(171, Entry("KV_TestMovieFile", {TextInOut, StrOut, LongOut}, KV_TestMovieFile_Glue));
    set(207, Entry("KV_GetMovieAnnTypes", {LongIn, StrArrayOut}, KV_GetMovieAnnTypes_Glue));
    set(208, Entry("KV_GetMovieAnnotation", {LongIn, StrIn, TextOut}, KV_GetMovieAnnotation_Glue));
    // Slots not set keep a null glue, which CommandNeedsQuickTime tests for before it answers
    // true.
    return t;
}

} // namespace

// The extern declaration in the header gives this const object external linkage. gPlugInfo points
// straight at fEntries and states 360 as its own literal, so a change to kKavimoCommandCount has
// to be made there too.
const KavimoGlueTable gKavimo_GlueTable = Build();
