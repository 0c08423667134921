// How the managers of the platform layer register the components they implement, and reach the
// state of an instance opened on one of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Components.h"

namespace tb {

struct ComponentClass {
    ComponentDescription description{};
    std::string name; // Mac Roman
    std::string info;
    // Makes the state of a new instance (null: the open fails); the matching close frees it.
    std::function<void*()> open;
    std::function<void(void*)> close;
    // An alias component: the component it stands for (ResolveComponentAlias answers it).
    Component aliasOf = nullptr;
    // The selectors of the component's own calls that it implements (ComponentFunctionImplemented).
    std::vector<short> implements;
};

Component RegisterComponent(const ComponentClass& component);
// Removes a component, closing the instances open on it; aliases of it stay, resolving to nothing.
void UnregisterComponent(Component component);
// The component a live instance was opened on; null for anything else.
Component ComponentOfInstance(ComponentInstance instance);
// The state of a live instance of a component of that type and subtype; null otherwise.
void* InstanceState(ComponentInstance instance, OSType type, OSType subtype);
void SetInstanceError(ComponentInstance instance, OSErr error);
long LiveComponentInstances();

// Registers the components that the platform layer itself carries (called at start-up and reset).
void RegisterStandardCompression();
void RegisterSequenceGrabber();
// Registers the built-in graphics importers, movie importers and graphics exporters.
void RegisterImportExportComponents();
void ResetImportExport();
void ResetMovieExport();
// The next exporter settings dialog shown (movie or graphics exporter): whether it is cancelled.
bool ShowExportDialog();
void RegisterDataHandlers();
void RegisterEffects();          // the video effects ('imdc') and their parameter descriptions
void RegisterMovieControllers(); // the standard and QuickTime VR movie controllers
// Forgets the scripted dialog answers and what the dialogs showed.
void ResetStandardCompression();
// Puts the simulated capture devices back to their start (a 640 by 480 camera and a microphone).
void ResetSequenceGrabber();

} // namespace tb
