// The fixture of the unit tests that call the movie commands directly: the Movie Toolbox started, one
// empty movie made through KV_NewMovie, and tracks of raw 64 by 48 frames added in process. Also the
// length-prefixed string helpers those tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "framework/CTextBlock.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/commands/MovieCommands.h"

namespace movietest {

inline std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}
inline std::string Pascal(const std::string& s) {
    return std::string(1, char(s.size())) + s;
}
inline const unsigned char* PS(const std::string& p) {
    return reinterpret_cast<const unsigned char*>(p.data());
}
inline std::string Text(const CTextBlock& t) {
    return t.GetLength() > 0 ? std::string(*t.fHandle, size_t(t.GetLength())) : std::string();
}

class InProcessMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        CMovie::InitCMovie();
        ASSERT_EQ(0, KV_NewMovie(&fMovie));
        fObject = CMovieFactory::LiveMovie(fMovie);
        ASSERT_NE(nullptr, fObject);
    }
    void TearDown() override {
        CMovie::DeinitCMovie();
        ExitMovies();
        TBControl_Reset();
    }
    // A 64 by 48 track of the media type with `samples` samples of `duration` units each (the sample
    // data and description are QuickTime's blocks).
    Track AddMediaTrack(OSType mediaType, long samples = 0, TimeValue duration = 20) {
        Track track = NewMovieTrack(fObject->fMovie, 64 << 16, 48 << 16, 0);
        Media media = NewTrackMedia(track, mediaType, 600, nullptr, 0);
        if (samples > 0) {
            ImageDescriptionHandle description =
                reinterpret_cast<ImageDescriptionHandle>(QTMLNewHandleClear(sizeof(ImageDescription)));
            (*description)->idSize = sizeof(ImageDescription);
            (*description)->cType = kRawCodecType;
            (*description)->width = 64;
            (*description)->height = 48;
            (*description)->depth = 32;
            Handle data = QTMLNewHandleClear(64 * 48 * 4);
            BeginMediaEdits(media);
            for (long i = 0; i < samples; ++i)
                AddMediaSample(media, data, 0, 64 * 48 * 4, duration,
                               reinterpret_cast<SampleDescriptionHandle>(description), 1, 0, nullptr);
            EndMediaEdits(media);
            InsertMediaIntoTrack(track, 0, 0, GetMediaDuration(media), 0x10000);
            QTMLDisposeHandle(data);
            QTMLDisposeHandle(reinterpret_cast<Handle>(description));
        }
        return track;
    }

    long fMovie = 0;
    CMovie* fObject = nullptr;
};

} // namespace movietest
