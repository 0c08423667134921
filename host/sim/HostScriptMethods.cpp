// A project's methods as 4D keeps them: one file Methods/NAME.4dm per method, in the script language.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "HostScript.h"

namespace kvh {

bool ScriptRunner::LoadMethods(const std::string& folder, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path methods = fs::path(folder.empty() ? "." : folder) / "Methods";
    if (!fs::is_directory(methods, ec)) return true;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(methods, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".4dm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Every name first, so methods can call each other whatever their order.
    for (const fs::path& f : files)
        AddMethod(f.stem().string(), std::string(), f.string(), err);
    bool ok = true;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in.is_open()) {
            err << f.string() << ": cannot read the method\n";
            ok = false;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        ok = AddMethod(f.stem().string(), text.str(), f.string(), err) && ok;
    }
    return ok;
}

} // namespace kvh
