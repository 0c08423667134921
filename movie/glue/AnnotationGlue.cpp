// Glue of the annotation commands: parameters in table order, the error code as the result.
#include "movie/commands/AnnotationCommands.h"

void KV_GetMovieAnnTypes_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetMovieAnnTypes(params[0].GetLong(), params[1].GetArrayPtr()));
}

void KV_GetMovieAnnotation_Glue(CXParam* params, CXResult* result) {
    result->SetLong(
        KV_GetMovieAnnotation(params[0].GetLong(), params[1].GetStringPtr(), params[2].GetCTextBlockPtr()));
}
