// Glue of the movie commands: parameters in table order, the error code as the result.
#include "movie/commands/MovieCommands.h"

// Unpacks parameter arrays for the movie commands and stores each returned error code. Most
// commands take the movie reference by value from params[0]; those that create or free a movie
// take a pointer to it, so that they can change the caller's variable. Answers leave through
// pointers whose type follows the value: longs, reals, dates or pictures.
void KV_NewMovieFromFile_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_NewMovieFromFile(params[0].GetLongPtr(), params[1].GetCTextBlockPtr()));
}

void KV_NewMovieFromURL_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_NewMovieFromURL(params[0].GetLongPtr(), params[1].GetCTextBlockPtr()));
}

void KV_FreeMovie_Glue(CXParam* params, CXResult* result) {
    // The reference is passed by pointer, not by value as in the query commands, which lets
    // KV_FreeMovie alter the variable that held it.
    result->SetLong(KV_FreeMovie(params[0].GetLongPtr()));
}

void KV_IsVRMovie_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_IsVRMovie(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetMovieDimensions_Glue(CXParam* params, CXResult* result) {
    // Both dimensions are returned through pointers to reals, so the caller's variables at indexes
    // 1 and 2 must be reals, not longs.
    result->SetLong(KV_GetMovieDimensions(params[0].GetLong(), params[1].GetNativeRealPtr(),
                                          params[2].GetNativeRealPtr()));
}

void KV_SetSoundVolume_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetSoundVolume(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetSoundVolume_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetSoundVolume(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetRate_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetRate(params[0].GetLong(), params[1].GetNativeRealPtr()));
}

void KV_SetSelection_Glue(CXParam* params, CXResult* result) {
    // Both selection arguments are longs, so exchanging indexes 1 and 2 would compile and silently
    // pass them in the wrong order.
    result->SetLong(KV_SetSelection(params[0].GetLong(), params[1].GetLong(), params[2].GetLong()));
}

void KV_GetSelection_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetSelection(params[0].GetLong(), params[1].GetLongPtr(), params[2].GetLongPtr()));
}

void KV_GetMovieCreationTime_Glue(CXParam* params, CXResult* result) {
    // One moment is delivered in two parts: a date through params[1] and a long through params[2].
    result->SetLong(
        KV_GetMovieCreationTime(params[0].GetLong(), params[1].GetDate4DPtr(), params[2].GetLongPtr()));
}

void KV_GetMovieModificationTime_Glue(CXParam* params, CXResult* result) {
    result->SetLong(
        KV_GetMovieModificationTime(params[0].GetLong(), params[1].GetDate4DPtr(), params[2].GetLongPtr()));
}

void KV_GetTimeScale_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetTimeScale(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetDuration_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetDuration(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_SetCurrentTime_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_SetCurrentTime(params[0].GetLong(), params[1].GetLong()));
}

void KV_GetCurrentTime_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetCurrentTime(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetPreferredVolume_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPreferredVolume(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetPreferredRate_Glue(CXParam* params, CXResult* result) {
    // The preferred rate is a real, while the preferred volume above is a long; each accessor has
    // to match its command's pointer type.
    result->SetLong(KV_GetPreferredRate(params[0].GetLong(), params[1].GetNativeRealPtr()));
}

void KV_GetPreviewTime_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPreviewTime(params[0].GetLong(), params[1].GetLongPtr(), params[2].GetLongPtr()));
}

void KV_GetPosterTime_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPosterTime(params[0].GetLong(), params[1].GetLongPtr()));
}

void KV_GetPosterPict_Glue(CXParam* params, CXResult* result) {
    result->SetLong(KV_GetPosterPict(params[0].GetLong(), params[1].GetPicHandlePtr()));
}

void KV_GetMoviePict_Glue(CXParam* params, CXResult* result) {
    // A long input at index 1 pushes the picture to index 2, whereas KV_GetPosterPict has its
    // picture at index 1.
    result->SetLong(KV_GetMoviePict(params[0].GetLong(), params[1].GetLong(), params[2].GetPicHandlePtr()));
}
