// The host's front window for the glue loader's tests.
#pragma once

void* NewHostWindow();
void DisposeHostWindow(void* window);
