// Glue of the file commands: parameters in table order, the error code as the result.
#include "movie/commands/FileCommands.h"

// Unpacks parameter arrays for the file commands, taking paths or other long text as text blocks,
// plain inputs by value and outputs as pointers, and stores the returned error code.
void KV_TestMovieFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(
        KV_TestMovieFile(params[0].GetCTextBlockPtr(), params[1].GetStringPtr(), params[2].GetLongPtr()));
}

void KV_ConvertFileToMovieFile_Glue(CXParam* params, CXResult* result) {
    // Two text blocks stand side by side with the same type, so their order here decides which is
    // taken as the first argument; the compiler cannot tell them apart.
    result->SetLong(KV_ConvertFileToMovieFile(params[0].GetCTextBlockPtr(), params[1].GetCTextBlockPtr(),
                                              params[2].GetLong(), params[3].GetLong()));
}

// The commands below are not in the command table; their glue is built all the same.

void KV_DeleteMovieFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_DeleteMovieFile(params[0].GetCTextBlockPtr()));
}

void KV_CreateRefMovieFile_Glue(CXParam* params, CXResult* result) {
    // A long and two arrays go over as pointers, so the command works with the caller's variables
    // and not with copies of the values.
    result->SetLong(
        KV_CreateRefMovieFile(params[0].GetLongPtr(), params[1].GetArrayPtr(), params[2].GetArrayPtr()));
}

void KV_SaveMovie_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SaveMovie(params[0].GetLong()));
}

void KV_SaveMovieInFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(
        KV_SaveMovieInFile(params[0].GetLong(), params[1].GetCTextBlockPtr(), params[2].GetLong()));
}

void KV_NewMovieFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_NewMovieFile(params[0].GetCTextBlockPtr()));
}

void KV_FlattenMovie_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_FlattenMovie(params[0].GetLong(), params[1].GetCTextBlockPtr(), params[2].GetLong()));
}

void KV_ImportMovieFromFile_Glue(CXParam* params, CXResult* result) {
    // Parameters 2, 6 and 7 are passed as pointers to a long, a handle and a long, and parameter 3
    // as a text block pointer. The remaining four are longs by value.
    result->SetLong(KV_ImportMovieFromFile(
        params[0].GetLong(), params[1].GetLong(), params[2].GetLongPtr(), params[3].GetCTextBlockPtr(),
        params[4].GetLong(), params[5].GetLong(), params[6].GetHandlePtr(), params[7].GetLongPtr()));
}

void KV_ExportMovieToFile_Glue(CXParam* params, CXResult* result) {
    // The handle is the last of six parameters here, at index 5, where the import wrapper has it
    // at index 6.
    result->SetLong(KV_ExportMovieToFile(params[0].GetLong(), params[1].GetLong(),
                                         params[2].GetCTextBlockPtr(), params[3].GetLong(),
                                         params[4].GetLong(), params[5].GetHandlePtr()));
}
