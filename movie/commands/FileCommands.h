// The file commands: testing whether a media file opens as a movie and with which importer, and
// converting a media file into a new movie file. Each answers an error code (0 for success).
#pragma once

#include "Movies.h"
#include "framework/CXParam.h"

class CTextBlock;

long KV_TestMovieFile(CTextBlock* path, unsigned char* type, long* importOnly);
long KV_ConvertFileToMovieFile(CTextBlock* source, CTextBlock* destination, long flags, long importer);

void KV_TestMovieFile_Glue(CXParam* params, CXResult* result);
void KV_ConvertFileToMovieFile_Glue(CXParam* params, CXResult* result);
