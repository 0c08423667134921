// The file commands: testing whether a media file opens as a movie and with which importer, converting
// a media file into a new movie file, and (not registered) saving, flattening, importing into and
// exporting from movies, and creating or deleting movie files. Each answers an error code (0 for
// success).
#pragma once

#include "Movies.h"
#include "framework/CXParam.h"

class CArray;
class CTextBlock;

long KV_TestMovieFile(CTextBlock* path, unsigned char* type, long* importOnly);
long KV_ConvertFileToMovieFile(CTextBlock* source, CTextBlock* destination, long flags, long importer);

long KV_DeleteMovieFile(CTextBlock* path);
long KV_CreateRefMovieFile(long* result, CArray* first, CArray* second);
long KV_SaveMovie(long movie);
long KV_SaveMovieInFile(long movie, CTextBlock* path, long unused);
long KV_NewMovieFile(CTextBlock* path);
long KV_FlattenMovie(long movie, CTextBlock* path, long flags);
long KV_ImportMovieFromFile(long movie, long trackID, long* time, CTextBlock* path, long flags, long importer,
                            Handle* settings, long* addedDuration);
long KV_ExportMovieToFile(long movie, long trackID, CTextBlock* path, long flags, long exporter,
                          Handle* settings);

void KV_TestMovieFile_Glue(CXParam* params, CXResult* result);
void KV_ConvertFileToMovieFile_Glue(CXParam* params, CXResult* result);
void KV_DeleteMovieFile_Glue(CXParam* params, CXResult* result);
void KV_CreateRefMovieFile_Glue(CXParam* params, CXResult* result);
void KV_SaveMovie_Glue(CXParam* params, CXResult* result);
void KV_SaveMovieInFile_Glue(CXParam* params, CXResult* result);
void KV_NewMovieFile_Glue(CXParam* params, CXResult* result);
void KV_FlattenMovie_Glue(CXParam* params, CXResult* result);
void KV_ImportMovieFromFile_Glue(CXParam* params, CXResult* result);
void KV_ExportMovieToFile_Glue(CXParam* params, CXResult* result);
