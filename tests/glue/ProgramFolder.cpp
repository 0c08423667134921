// The folder of the running test program.
#include "tests/glue/ProgramFolder.h"

#include <windows.h>

#include <filesystem>

std::string ProgramFolderPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return std::filesystem::path(path).parent_path().string();
}
