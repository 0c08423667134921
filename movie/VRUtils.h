// QuickTime VR and track helpers: a movie's first VR track, the controller's bar and buttons, the
// controller type a movie asks for, its sound track, and track names.
#pragma once

#include "MovieController.h"
#include "Movies.h"

Track VRUtils_GetFirstVRTrack(Movie movie);
// The height of the controller's bar, measured visible and detached (both states put back).
short VRUtils_GetControllerBarHeight(MovieController controller);
// Buttons by their controller flag (a flag set hides its button; the speaker also needs a sound
// track or an explicit setting). Show and hide mark the flag as explicitly set.
Boolean VRUtils_IsControllerButtonVisible(MovieController controller, long flag);
void VRUtils_ShowControllerButton(MovieController controller, long flag);
void VRUtils_HideControllerButton(MovieController controller, long flag);
void VRUtils_ToggleControllerButton(MovieController controller, long flag);
void VRUtils_ResetControllerButton(MovieController controller, long flag);
// The movie's 'ctyp' user-data item, '????' when there is none.
OSType VRUtils_GetControllerType(Movie movie);
// True for the QuickTime VR controller types 'qtvr', 'STpn' and 'stna'.
Boolean VRUtils_HasQTVRMovieController(Movie movie);
Boolean QTUtils_MovieHasSoundTrack(Movie movie);
OSErr QTUtils_SetTrackName(Track track, const unsigned char* name);
void QTUtils_GetTrackName(Track track, unsigned char* name);
