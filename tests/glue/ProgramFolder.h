// The folder of the running test program, for tests whose headers cannot meet <windows.h>.
#pragma once

#include <string>

std::string ProgramFolderPath();
