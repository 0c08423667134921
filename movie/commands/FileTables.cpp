// The file commands' tables, in the order they are searched.
#include "movie/commands/FileTables.h"

namespace {
// Packs four-character literals into OSType codes at compile time and fills the constant tables
// with them: creators by file type, types and creators by extension, and action names by number.
// CreatorForFileType is the one lookup made here; it scans the first table from the top and falls
// back to a default creator. The table lengths come from count constants in the header, so a row
// added here needs its constant raised too, and a row removed without lowering it leaves a
// zero-filled entry at the end.
constexpr OSType FCC(const char (&s)[5]) {
    // The first character lands in the top byte, so "MooV" gives 0x4D6F6F56 on a machine of either
    // byte order. UInt8 stops a negative char from spreading its sign bits over the other bytes.
    // The parameter takes four characters plus the closing null, so a shorter code must be padded
    // with a written space, as in "VfW ".
    return OSType((UInt8(s[0]) << 24) | (UInt8(s[1]) << 16) | (UInt8(s[2]) << 8) | UInt8(s[3]));
}
} // namespace

// No file type appears twice, so the order of rows does not affect the answer. This table is
// independent of gDCreatorMap: 'JPEG' is paired with 'ogle' there but has no row here, so
// CreatorForFileType answers 'TVOD' for it.
const RCreatorMapEntry gRCreatorMap[kRCreatorMapCount] = {
    {FCC("MooV"), FCC("TVOD")}, {FCC("PICT"), FCC("ttxt")}, {FCC("AIFF"), FCC("TVOD")},
    {FCC("PICS"), FCC("CPTX")}, {FCC("TEXT"), FCC("ttxt")}, {FCC("WAVE"), FCC("TVOD")},
    {FCC("BMPf"), FCC("ogle")}, {FCC("sfil"), FCC("movr")}, {FCC("ULAW"), FCC("TVOD")},
};

// Extensions are in lower case and without the dot, so an exact comparison needs a name's
// extension in that form. Several may share a type, as aif, aifc and aiff do, so a type does not
// lead back to one extension. The rows are not strictly sorted ("mpg" precedes "mpeg"), which
// rules out a binary search.
const DCreatorMapEntry gDCreatorMap[kDCreatorMapCount] = {
    {"aif", FCC("AIFC"), FCC("TVOD")},  {"aifc", FCC("AIFC"), FCC("TVOD")},
    {"aiff", FCC("AIFC"), FCC("TVOD")}, {"au", FCC("ULAW"), FCC("TVOD")},
    {"avi", FCC("VfW "), FCC("TVOD")},  {"bmp", FCC("BMPf"), FCC("ogle")},
    {"dif", FCC("dvc!"), FCC("TVOD")},  {"dv", FCC("dvc!"), FCC("TVOD")},
    {"flc", FCC("FLI "), FCC("TVOD")},  {"fli", FCC("FLI "), FCC("TVOD")},
    {"gif", FCC("GIFf"), FCC("ogle")},  {"jpeg", FCC("JPEG"), FCC("ogle")},
    {"jpg", FCC("JPEG"), FCC("ogle")},  {"kar", FCC("Midi"), FCC("anon")},
    {"mid", FCC("Midi"), FCC("anon")},  {"mov", FCC("MooV"), FCC("TVOD")},
    {"mpg", FCC("MPG "), FCC("TVOD")},  {"mpeg", FCC("MPG "), FCC("TVOD")},
    {"pct", FCC("PICT"), FCC("ttxt")},  {"pic", FCC("PICT"), FCC("ttxt")},
    {"pict", FCC("PICT"), FCC("ttxt")}, {"png", FCC("PNGf"), FCC("ogle")},
    {"pntg", FCC("PNTG"), FCC("ogle")}, {"psd", FCC("8BPS"), FCC("ogle")},
    {"qcp", FCC("celp"), FCC("Blad")},  {"qt", FCC("MooV"), FCC("TVOD")},
    {"sd2", FCC("Sd2f"), FCC("TVOD")},  {"sgi", FCC(".SGI"), FCC("ogle")},
    {"tga", FCC("TPIC"), FCC("ogle")},  {"tif", FCC("TIFF"), FCC("ogle")},
    {"tiff", FCC("TIFF"), FCC("ogle")}, {"txt", FCC("TEXT"), FCC("ttxt")},
    {"ulw", FCC("ULAW"), FCC("TVOD")},  {"wav", FCC("WAVE"), FCC("TVOD")},
};

// The codes 1 to 92 that name an action, with 89 to 92 before 86; the last row ends the table.
const ActionNameEntry gActionNames[kActionNameCount] = {
    {1, "mcActionIdle"},
    {2, "mcActionDraw"},
    {3, "mcActionActivate"},
    {4, "mcActionDeactivate"},
    {5, "mcActionMouseDown"},
    {6, "mcActionKey"},
    {8, "mcActionPlay"},
    {12, "mcActionGoToTime"},
    {14, "mcActionSetVolume"},
    {15, "mcActionGetVolume"},
    {18, "mcActionStep"},
    {21, "mcActionSetLooping"},
    {22, "mcActionGetLooping"},
    {23, "mcActionSetLoopIsPalindrome"},
    {24, "mcActionGetLoopIsPalindrome"},
    {25, "mcActionSetGrowBoxBounds"},
    {26, "mcActionControllerSizeChanged"},
    {29, "mcActionSetSelectionBegin"},
    {30, "mcActionSetSelectionDuration"},
    {32, "mcActionSetKeysEnabled"},
    {33, "mcActionGetKeysEnabled"},
    {34, "mcActionSetPlaySelection"},
    {35, "mcActionGetPlaySelection"},
    {36, "mcActionSetUseBadge"},
    {37, "mcActionGetUseBadge"},
    {38, "mcActionSetFlags"},
    {39, "mcActionGetFlags"},
    {40, "mcActionSetPlayEveryFrame"},
    {41, "mcActionGetPlayEveryFrame"},
    {42, "mcActionGetPlayRate"},
    {43, "mcActionShowBalloon"},
    {44, "mcActionBadgeClick"},
    {45, "mcActionMovieClick"},
    {46, "mcActionSuspend"},
    {47, "mcActionResume"},
    {48, "mcActionSetControllerKeysEnabled"},
    {49, "mcActionGetTimeSliderRect"},
    {50, "mcActionMovieEdited"},
    {51, "mcActionGetDragEnabled"},
    {52, "mcActionSetDragEnabled"},
    {53, "mcActionGetSelectionBegin"},
    {54, "mcActionGetSelectionDuration"},
    {55, "mcActionPrerollAndPlay"},
    {56, "mcActionGetCursorSettingEnabled"},
    {57, "mcActionSetCursorSettingEnabled"},
    {58, "mcActionSetColorTable"},
    {59, "mcActionLinkToURL"},
    {60, "mcActionCustomButtonClick"},
    {61, "mcActionForceTimeTableUpdate"},
    {62, "mcActionSetControllerTimeLimits"},
    {63, "mcActionExecuteAllActionsForQTEvent"},
    {64, "mcActionExecuteOneActionForQTEvent"},
    {65, "mcActionAdjustCursor"},
    {66, "mcActionUseTrackForTimeTable"},
    {67, "mcActionClickAndHoldPoint"},
    {68, "mcActionShowMessageString"},
    {69, "mcActionShowStatusString"},
    {70, "mcActionGetExternalMovie"},
    {71, "mcActionGetChapterTime"},
    {72, "mcActionPerformActionList"},
    {73, "mcActionEvaluateExpression"},
    {74, "mcActionFetchParameterAs"},
    {75, "mcActionGetCursorByID"},
    {76, "mcActionGetNextURL"},
    {77, "mcActionMovieChanged"},
    {78, "mcActionDoScript"},
    {79, "mcActionRestartAtTime"},
    {80, "mcActionGetIndChapter"},
    {81, "mcActionLinkToURLExtended"},
    {82, "mcActionSetVolumeStep"},
    {83, "mcActionAutoPlay"},
    {84, "mcActionPauseToBuffer"},
    {85, "mcActionAppMessageReceived"},
    {89, "mcActionEvaluateExpressionWithType"},
    {90, "mcActionGetMovieName"},
    {91, "mcActionGetMovieID"},
    {92, "mcActionGetMovieActive"},
    {86, "mcActionMovieFinished"},
    {0, "0"},
};

OSType CreatorForFileType(OSType fileType) {
    // The loop covers the array's declared length, so this table needs no end row, unlike
    // gActionNames. For 'PICT' the second row matches and the answer is 'ttxt'.
    for (const RCreatorMapEntry& e : gRCreatorMap)
        if (e.fFileType == fileType) return e.fCreator;
    // Reached for a type without a row, 0 included, so callers get a nonzero creator and have no
    // failure to test for.
    return FCC("TVOD");
}
