// QuickTime VR and track helpers: a movie's first VR track, the controller type a movie asks for,
// its sound track, and track names.
#pragma once

#include "Movies.h"

Track VRUtils_GetFirstVRTrack(Movie movie);
// The movie's 'ctyp' user-data item, '????' when there is none.
OSType VRUtils_GetControllerType(Movie movie);
// True for the QuickTime VR controller types 'qtvr', 'STpn' and 'stna'.
Boolean VRUtils_HasQTVRMovieController(Movie movie);
Boolean QTUtils_MovieHasSoundTrack(Movie movie);
OSErr QTUtils_SetTrackName(Track track, const unsigned char* name);
void QTUtils_GetTrackName(Track track, unsigned char* name);
