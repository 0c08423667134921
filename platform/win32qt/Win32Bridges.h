// The 32-bit build's bridges between the host's Toolbox emulation and QuickTime for Windows' own:
// regions (through native regions), the movie file dialogs, QuickTime 7's metering calls bound late,
// and the Mac-only utilities this build has nothing to do for. The text-path bridges are
// CTextBlockToFSSpec and FSSpecToCTextBlock (framework/utils/FullPaths.h).
#pragma once

#include "Files.h"
#include "MacWindows.h"
#include "Movies.h"
#include "framework/utils/WindowInval.h"
#include "platform/win32qt/NativeRegionData.h"

// A QuickTime region for a host region: the region already in *qtmlRgn is disposed first; null when the
// host region has no native form.
RgnHandle ASIRgnToQTMLRgn(RgnHandle asiRgn, RgnHandle* qtmlRgn);
// A host region for a QuickTime region (null in *asiRgn when it cannot be made).
void QTMLRgnToASIRgn(RgnHandle qtmlRgn, RgnHandle* asiRgn);
// A new host region equal to a native region, rebuilt rectangle by rectangle; null on failure.
RgnHandle HRGNToASIRgn(HRGN region);

// QuickTime's open dialog for movie files and its save dialog (centred); -128 when cancelled, and the
// specification is then left as it was.
OSErr GetMovieFile(FSSpec* file);
OSErr PutMovieFile(FSSpec* file, ConstStr255Param prompt, ConstStr255Param defaultName);
// The same save dialog for any file: QuickTime for Windows' dialog has no type or creator to give.
OSErr PutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param prompt,
              ConstStr255Param defaultName);

// QuickTime 7's metering calls, found in "QTMLClient.dll" on first use; -2094 when they are missing.
OSErr LateSetMovieAudioVolumeMeteringEnabled(Movie movie, FourCharCode mix, Boolean enable);
OSErr LateSetMovieAudioFrequencyMeteringNumBands(Movie movie, FourCharCode mix, UInt32* bands);

// The key map as the host's library reads it: one key by its virtual code, and the modifier keys down
// as event modifiers.
Boolean KeyPressed(UInt16 keyCode);
UInt16 GetModifiers();

Boolean IsRunningUnderRosetta();
void InitXUtils();
void DeinitXUtils();
