// The charger: a background host process that gives every recording sequence grabber an idle call in a
// loop and freezes itself when none needs one. Nothing in this edition starts it.
#pragma once

class CXArea;

extern long gChargerProcess; // 0 while no charger runs

short StartCharger();
void WakeupCharger();
void ChargerProcess();
// Per-area tasks for CXAreaManager::DoToAllAreas: each adds 1 to the long `count` points to when it worked.
void TaskGrabber(CXArea* area, void* count);
void TaskMovie(CXArea* area, void* count);
