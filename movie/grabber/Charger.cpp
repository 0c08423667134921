// The charger process over the video-capture areas.
#include "movie/grabber/Charger.h"

#include "Events.h"
#include "QuickTime.h"
#include "Resources.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "movie/CMovie.h"
#include "movie/area/CKavimoArea.h"
#include "movie/grabber/KGrabberArea.h"

// Gives processing time to recording grabbers from a background process. StartCharger creates the
// process or thaws it; ChargerProcess then applies TaskGrabber to the areas and freezes itself
// once a pass counts no active recording. The process number is the shared state, with 0 meaning
// that there is no process to thaw.
long gChargerProcess = 0;

namespace {

constexpr long kChargerStack = 32768;
constexpr const char* kChargerName = "$KavimoCharger";

void YieldThrice() {
    for (int i = 0; i < 3; ++i)
        FourD::YieldAbsolute();
}

bool ChargerShouldEnd() {
    if (!FourD::IsVersion68OrLater()) {
        // Old hosts tell a process to end through the system's event queue.
        EventRecord event;
        return GetNextEvent(1, &event) && event.what == 33;
    }
    return FourD::IsProcessDying();
}

} // namespace

short StartCharger() {
    if (!gChargerProcess) {
        // On the server 0 is returned with no process started, so a 0 result alone does not prove
        // that one exists.
        if (FourD::Is4DServer()) return 0;
        return FourD::NewXProcess(reinterpret_cast<void*>(&ChargerProcess), kChargerName, kChargerStack,
                                  &gChargerProcess);
    }
    FourD::UnfreezeProcess(gChargerProcess);
    YieldThrice();
    return 0;
}

void WakeupCharger() {
    if (gChargerProcess) FourD::UnfreezeProcess(gChargerProcess);
}

void ChargerProcess() {
    YieldThrice();
    if (FourD::fPackageResFile > 0) UseResFile(FourD::fPackageResFile);
    for (;;) {
        FourD::YieldToOthers();
        if (ChargerShouldEnd()) break;
        long count = 0;
        if (gKGrabberAreaManager) gKGrabberAreaManager->DoToAllAreas(TaskGrabber, &count);
        // Freezing avoids spinning with no work. After a thaw the loop carries on and counts
        // afresh.
        if (count == 0) {
            FourD::FreezeProcess(gChargerProcess);
            YieldThrice();
        }
    }
    // Cleared before the process ends, so that a later StartCharger creates a new one instead of
    // thawing a dead number.
    gChargerProcess = 0;
    FourD::KillXProcess();
}

// The unchecked cast requires the area to be a CKGrabberArea, as the grabber manager's areas must
// be.
void TaskGrabber(CXArea* area, void* count) {
    auto* grabber = static_cast<CKGrabberArea*>(area);
    if (!grabber || !grabber->fGrabber) return;
    SPortSetter port(grabber->fPort);
    Boolean previewing = false, recording = false;
    SGGetMode(grabber->fGrabber, &previewing, &recording);
    if (!recording) return;
    if (SGIdle(grabber->fGrabber) == noErr) {
        if (count) ++*static_cast<long*>(count);
        return;
    }
    // Reached when SGIdle fails: recording stops, the area is not counted, and preview resumes if
    // the area wants it.
    if (SGStop(grabber->fGrabber) == noErr && grabber->fPreview) SGStartPreview(grabber->fGrabber);
}

void TaskMovie(CXArea* area, void* count) {
    auto* movieArea = static_cast<CKavimoArea*>(area);
    if (!movieArea || !movieArea->fController || !movieArea->fMovie || movieArea->fQTVRInstance) return;
    Movie movie = movieArea->fMovie->fMovie;
    // A rate of 0 means that the movie is stopped, so it is neither serviced nor counted.
    if (!movie || GetMovieRate(movie) == 0) return;
    SPortSetter port(movieArea->fPort);
    MoviesTask(movie, 0);
    if (count) ++*static_cast<long*>(count);
}
