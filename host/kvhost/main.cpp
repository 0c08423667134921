// kvhost: our 4D host on the command line. Loads the plug-in from this installation's Plugins folder
// (or --plugin PATH), initialises it, calls one command or runs a script of calls, and shuts it down.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "HostScript.h"
#include "HostSim.h"
#include "ToolboxControl.h"

namespace {

// Each run carries out one verb, with exit status 1 for bad usage, a failed load or a call that
// could not be made. main parses the words into Options, answers the path verb without a host, and
// otherwise fills the HostState before the plug-in loads, then hands over to the verb's function.
// Calls and scripts run between StartSession and EndSession on the one HostSim, while listing
// needs only the loaded plug-in. Results go to standard output, complaints and the trace to
// standard error.
const char kUsage[] =
    "usage: kvhost [options] call COMMAND [ARG...]   call one command and print its outputs\n"
    "       kvhost [options] run FILE                run a script of command lines (methods: Methods/*.4dm\n"
    "                                                beside it)\n"
    "       kvhost [options] commands                list the plug-in's commands\n"
    "       kvhost path FILE                         print the full path the plug-in takes for a file\n"
    "options:\n"
    "  --plugin PATH     the plug-in module, bundle or Plugins folder (default: the installation's)\n"
    "  --version 0xNNNN  the host version long (default 0x1200)\n"
    "  --server          run as 4D Server, with one client connected while the commands run\n"
    "  --client          run as a 4D client, whose server answers the plug-in's server calls\n"
    "  --trace           print every host call on stderr at the end\n";

struct Options {
    std::string plugin;
    SInt32 version = 0x00001200;
    SInt32 programInfo = 0;
    bool trace = false;
    std::vector<std::string> words; // the verb and its arguments
};

// Options are read only up to the first word that does not begin with two dashes. Everything from
// there on goes into words untouched, so a command's own argument may begin with dashes. Returns
// false for an unknown option, an option lacking its value, or no verb at all, and main then
// prints the usage.
bool ParseOptions(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string opt = argv[i];
        if (opt == "--plugin" && i + 1 < argc) {
            o.plugin = argv[++i];
        } else if (opt == "--version" && i + 1 < argc) {
            char* end = nullptr;
            // Base 0 lets the prefix choose the radix: 0x1200 and 4608 give the same version,
            // while a leading 0 alone means octal.
            o.version = SInt32(std::strtoul(argv[++i], &end, 0));
            // strtoul stops at the first character it cannot use, so anything left over, as in
            // 0x12zz, rejects the whole option.
            if (*end) return false;
        } else if (opt == "--server") {
            // The bits are ORed in, so giving both --server and --client sets both.
            o.programInfo |= kvh::kProgramServer;
        } else if (opt == "--client") {
            o.programInfo |= kvh::kProgramClient;
        } else if (opt == "--trace") {
            o.trace = true;
        } else {
            return false;
        }
    }
    for (; i < argc; ++i)
        o.words.push_back(argv[i]);
    return !o.words.empty();
}

// The host's folders: the structure in the current folder, preferences in a temporary folder, both
// reachable as HFS paths (a volume over "/" when the file layer has none for them).
void SetUpFolders(kvh::HostState& state) {
    // Passing an error code selects the overloads that report failure through it instead of
    // throwing.
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    std::filesystem::path prefs = std::filesystem::temp_directory_path(ec) / "kvhost-preferences";
    std::filesystem::create_directories(prefs, ec);
    state.structureFolder = cwd;
    state.PreferencesFolder() = prefs.string();
    char hfs[1025];
    // The converted path itself is not used here: the conversion only tests whether a volume
    // already covers the current folder, and the volume is added when none does.
    if (TBFiles_PosixToHFSPath(cwd.c_str(), hfs, sizeof hfs) != noErr) TBFiles_AddVolume("Macintosh HD", "/");
}

std::string Hex(SInt32 v) {
    char b[16];
    // The cast makes a negative value print as its 32-bit pattern: -1 becomes 0xFFFFFFFF. The
    // longest result is 10 characters and a terminator, which fits the 16 bytes.
    std::snprintf(b, sizeof b, "0x%X", UInt32(v));
    return b;
}

// Writes one line for each recorded host call. The name appears only when the call carried one,
// and calls the host did not know are marked before their error code.
void PrintTrace(const kvh::HostSim& host) {
    for (const kvh::HostCall& c : host.Calls()) {
        std::cerr << (c.v11 ? "v11     " : "classic ") << c.selector << " p1=" << c.param1
                  << " p2=" << c.param2 << " p3=" << Hex(c.param3) << " p4=" << c.param4;
        if (!c.name.empty()) std::cerr << " name=" << kvh::FormatValue(kvh::Value::String(c.name));
        std::cerr << (c.known ? " -> " : " (unknown) -> ") << c.error << "\n";
    }
}

// Start-up and shut-down of a session. On 4D Server one client (cookie 1, served by process 1) is
// connected and has named itself before the commands run, and leaves afterwards.
const UInt32 kClientCookie = 1;

void StartSession(kvh::HostSim& host) {
    host.Init(-1);
    // Without the server bit the session is ready after Init, and EndSession tests the same bit so
    // that it disconnects only a client that was connected here.
    if (!(host.State().programInfo & kvh::kProgramServer)) return;
    host.ConnectClient(kClientCookie, 1);
    std::vector<UInt8> identity;
    for (const char* s : {"kvhost", "localhost", "Designer"}) {
        // Each string is stored as a length byte followed by its characters, without a terminator:
        // 6 and kvhost, 9 and localhost, 8 and Designer, 26 bytes in all.
        identity.push_back(UInt8(std::strlen(s)));
        identity.insert(identity.end(), s, s + std::strlen(s));
    }
    host.WriteToServer(kClientCookie, 0, -2, &identity);
}

void EndSession(kvh::HostSim& host) {
    // The client leaves before Deinit, the reverse of the order in StartSession, so the plug-in is
    // still initialised when it hears of the disconnection.
    if (host.State().programInfo & kvh::kProgramServer) host.DisconnectClient(kClientCookie);
    host.Deinit(-2);
}

// A word that starts with a digit is taken as a command number, any other as a name. The cast to
// unsigned char is needed because isdigit is undefined for negative char values, which Mac Roman
// or UTF-8 bytes can be.
const kvh::CommandInfo* FindCommand(const kvh::HostSim& host, const std::string& word) {
    if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
        return host.FindCommand(SInt16(std::atoi(word.c_str())));
    return host.FindCommand(word);
}

// The word count, the command and the number of arguments are checked before the session starts,
// so those early returns owe no EndSession. Once StartSession has run, both ways out go through
// EndSession.
int CallOne(kvh::HostSim& host, const std::vector<std::string>& words) {
    if (words.size() < 2) {
        std::cerr << kUsage;
        return 1;
    }
    const kvh::CommandInfo* c = FindCommand(host, words[1]);
    if (!c) {
        std::cerr << "kvhost: unknown command " << words[1] << "\n";
        return 1;
    }
    if (c->IsArea()) {
        std::cerr << "kvhost: " << c->name << " is an area command: it takes area events, not calls\n";
        return 1;
    }
    std::vector<kvh::Value> args;
    for (size_t i = 2; i < words.size(); ++i)
        args.push_back(kvh::ParseLiteral(words[i]));
    // Only too many arguments are refused. Missing ones are filled in with empty values when the
    // call is built.
    if (args.size() > c->kinds.size()) {
        std::cerr << "kvhost: " << c->name << " takes " << c->kinds.size() << " parameters, not "
                  << args.size() << "\n";
        return 1;
    }
    StartSession(host);
    kvh::CallResult r = host.Call(*c, args);
    if (!r.called) {
        std::cerr << "kvhost: " << r.error << "\n";
        EndSession(host);
        return 1;
    }
    std::cout << c->name << " -> " << (r.resultWritten ? kvh::FormatValue(r.resultValue) : "<no result>")
              << "\n";
    // Only parameters whose kind byte has the kKindOut bit are printed, numbered from 1: if just
    // the second of three is an output, the one line printed is for $2.
    for (size_t i = 0; i < r.values.size(); ++i)
        if (c->kinds[i] & kKindOut)
            std::cout << "  $" << i + 1 << " = " << kvh::FormatValue(r.values[i]) << "\n";
    EndSession(host);
    return 0;
}

int RunScript(kvh::HostSim& host, const std::vector<std::string>& words) {
    if (words.size() != 2) {
        std::cerr << kUsage;
        return 1;
    }
    // Binary mode hands the script's bytes to the runner without line-end conversion.
    std::ifstream in(words[1], std::ios::binary);
    if (!in) {
        std::cerr << "kvhost: cannot read " << words[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    kvh::ScriptRunner runner(host, std::cout);
    // The project's methods are the files Methods/NAME.4dm beside the script.
    std::string folder = std::filesystem::path(words[1]).parent_path().string();
    // Methods and script are loaded before the session starts, so a failure here returns without a
    // shut-down.
    if (!runner.LoadMethods(folder, std::cerr) || !runner.Prepare(text.str(), words[1], std::cerr)) return 1;
    StartSession(host);
    runner.Run();
    // The windows left open close while the plug-in is still there.
    runner.CloseWindows();
    EndSession(host);
    return 0;
}

// Reads the command table that Load has filled, so no session is started. Kind bytes are printed
// whole, flag bits included, and a result kind of 0 means there is no result to show.
int ListCommands(const kvh::HostSim& host) {
    for (const kvh::CommandInfo& c : host.Commands()) {
        std::printf("%4d  %-30s", c.number, c.name.c_str());
        for (UInt8 k : c.kinds)
            std::printf(" 0x%02X", k);
        if (c.resultKind) std::printf("  -> 0x%02X", c.resultKind);
        std::printf("\n");
    }
    return 0;
}

// A local file's full path as the plug-in's path parameters take it: on the Mac build an HFS path
// over the file layer's volumes ("Macintosh HD:tmp:clip.mov" for /tmp/clip.mov), on Windows the
// absolute Windows path. The file need not exist yet.
int PrintPath(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        std::cerr << kUsage;
        return 1;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(words[1], ec);
    if (ec) {
        std::cerr << "kvhost: cannot name " << words[1] << "\n";
        return 1;
    }
    // Normalising works on the text alone, so /tmp/a/../clip.mov becomes /tmp/clip.mov without
    // looking at the disk, and symbolic links are not resolved.
    absolute = absolute.lexically_normal();
#if defined(_WIN32)
    std::cout << absolute.string() << "\n";
#else
    char hfs[4096];
    if (TBFiles_PosixToHFSPath(absolute.string().c_str(), hfs, sizeof hfs) != noErr) {
        std::cerr << "kvhost: " << absolute.string() << " has no full path on the file layer's volumes\n";
        return 1;
    }
    std::cout << hfs << "\n";
#endif
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::cerr << kUsage;
        return 1;
    }
    const std::string& verb = o.words[0];
    if (verb == "path") return PrintPath(o.words);
    // The verb is checked before the host is built, so a mistyped one is reported without loading
    // the plug-in.
    if (verb != "call" && verb != "run" && verb != "commands") {
        std::cerr << "kvhost: unknown verb " << verb << "\n" << kUsage;
        return 1;
    }

    kvh::HostSim host;
    kvh::HostState& state = host.State();
    // Version, program kind and folders are set before Load, so they are in place for whatever the
    // plug-in asks from its first call on.
    state.version = o.version;
    state.programInfo = o.programInfo;
    SetUpFolders(state);
    if (!host.Load(o.plugin)) {
        std::cerr << "kvhost: " << host.LoadError() << "\n";
        return 1;
    }

    int status = 0;
    if (verb == "call")
        status = CallOne(host, o.words);
    else if (verb == "run")
        status = RunScript(host, o.words);
    else
        status = ListCommands(host);
    // The trace is printed whatever the status, so the host calls behind a failed command can
    // still be seen.
    if (o.trace) PrintTrace(host);
    return status;
}
