// The host's threading model on the Mac: the start-up check and the stack-space patch it calls for.
#pragma once

// On 4D 11.0 to 11.2 (not 4D Server), warns unless the host runs the "longjmp" threading model.
void CheckHostThreadingModel();
// Patches the system's StackSpace for hosts before version 11 or with the "longjmp" model.
void InstallStackSpacePatch();
void RemoveStackSpacePatch();
