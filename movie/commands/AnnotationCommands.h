// The annotation commands: the user-data items of a movie or a track, by four-character type, read
// and written as text. Types whose first byte is 0xA9 (the © annotations) are English user-data
// texts; any other type is a raw item whose bytes are the text.
#pragma once

#include "Movies.h"
#include "framework/CXParam.h"

class CArray;
class CTextBlock;

long KV_GetMovieAnnTypes(long movie, CArray* types);
long KV_GetMovieAnnotation(long movie, const unsigned char* type, CTextBlock* text);

// Not registered in this edition.
long KV_SetMovieAnnotation(long movie, const unsigned char* type, CTextBlock* text);
long KV_DeleteMovieAnnotation(long movie, const unsigned char* type);
long KV_GetTrackAnnTypes(long movie, long trackID, CArray* types);
long KV_GetTrackAnnotation(long movie, long trackID, const unsigned char* type, CTextBlock* text);
long KV_SetTrackAnnotation(long movie, long trackID, const unsigned char* type, CTextBlock* text);
long KV_DeleteTrackAnnotation(long movie, long trackID, const unsigned char* type);

// On one user-data list.
OSErr AnnTypesToArray(UserData userData, CArray* types);
OSErr GetAnnotation(UserData userData, const unsigned char* type, CTextBlock* text);
OSErr SetAnnotation(UserData userData, const unsigned char* type, CTextBlock* text);
OSErr DelAnnotation(UserData userData, const unsigned char* type);

void KV_GetMovieAnnTypes_Glue(CXParam* params, CXResult* result);
void KV_GetMovieAnnotation_Glue(CXParam* params, CXResult* result);
