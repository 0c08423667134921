// Glue of the file commands: parameters in table order, the error code as the result.
#include "movie/commands/FileCommands.h"

void KV_TestMovieFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(
        KV_TestMovieFile(params[0].GetCTextBlockPtr(), params[1].GetStringPtr(), params[2].GetLongPtr()));
}

void KV_ConvertFileToMovieFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_ConvertFileToMovieFile(params[0].GetCTextBlockPtr(), params[1].GetCTextBlockPtr(),
                                              params[2].GetLong(), params[3].GetLong()));
}
