// The form resources the dialogs read: a 'FO4D' form (re-styled and scanned for its flags by the
// dialog base, its objects and fonts read by the host that opens it), and the 'STR#' and 'KVPL'
// lists the dialogs load into arrays, all from the input, in the plug-in's resource file.
// Input: style set (1 byte), then three blocks, each its 2-byte length and its bytes: the form, the
// 'KVPL' list and the string list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Files.h"
#include "HostDialogs.h"
#include "HostSim.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/dialogs/SXDialog.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

const unsigned char kFormName[] = "\x04"
                                  "Fuzz";
const unsigned char kNoName[] = "";
constexpr short kListID = 400;

struct Host {
    std::unique_ptr<kvh::HostSim> sim;
    short resFile = 0;
};

Host& TheHost() {
    static Host host;
    return host;
}

class FuzzDialog : public SXDialog {
public:
    explicit FuzzDialog(short styleSet) : SXDialog("Fuzz", styleSet) {}
    void PostLoadData() override {
        fDialog->LoadLongArrayFromResource("aLongs", kListID);
        fDialog->LoadStringArrayFromResource("aStrings", kListID);
        fDialog->LoadLongAndStringArraysFromKVPLResource("aValues", "aLabels", kListID);
        fDialog->SetStringVar("vText", kListID, 1);
    }
};

void Add(ResType type, short id, const unsigned char* name, const std::vector<uint8_t>& bytes) {
    Handle h = fuzz::HandleOf(bytes);
    if (!h) return;
    AddResource(h, type, id, name);
    if (ResError() != noErr) DisposeHandle(h);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Host& host = TheHost();
    host.sim = std::make_unique<kvh::HostSim>();
    host.sim->State().version = 0x0810;
    FourD::fVersion = 0x0810;
    FourD::fCallBackAddress = &kvh_HostEntry;
    FourD::fCallBack11Address = nullptr;
    const char* dir = std::getenv("TMPDIR");
    const std::string path =
        std::string(dir && *dir ? dir : "/tmp") + "/kv_fuzz_forms_" + std::to_string(getpid()) + ".rsrc";
    FSSpec spec;
    TBFiles_PathToFSSpec(path.c_str(), &spec);
    FSpCreateResFile(&spec, FOUR_CHAR_CODE("KVLT"), FOUR_CHAR_CODE("rsrc"), 0);
    host.resFile = FSpOpenResFile(&spec, fsRdWrPerm);
    std::remove(path.c_str()); // the open file is all that is needed
    if (host.resFile <= 0) std::abort();
    FourD::fPackageResFile = host.resFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host& host = TheHost();
    fuzz::Input in(data, size);
    const short styleSet = short(in.U8() % 4);
    const std::vector<uint8_t> form = in.Block(4096), list = in.Block(2048);
    std::vector<uint8_t> strings = in.Block(2048);
    // A declared count of thousands only makes each run slow: every item is looked up one by one.
    if (strings.size() >= 2 && ((strings[0] << 8) | strings[1]) > 64) strings[0] = 0, strings[1] = 64;

    const long live = TBMem_LiveHandles();
    UseResFile(host.resFile);
    Add(FOUR_CHAR_CODE("FO4D"), 128, kFormName, form);
    Add(FOUR_CHAR_CODE("STR#"), kListID, kNoName, strings);
    Add(FOUR_CHAR_CODE("KVPL"), kListID, kNoName, list);
    {
        FuzzDialog dialog(styleSet);
        Rect r = {40, 40, 240, 440};
        if (dialog.Open(&r, "Fuzz", 0)) dialog.EventLoop(nullptr); // nobody answers: cancelled
        dialog.Close();
    }
    kvh::Dialogs(*host.sim).ForgetClosed();
    host.sim->ClearCalls();

    // The resources go again (the dialogs may have released their handles).
    UseResFile(host.resFile);
    const ResType types[] = {FOUR_CHAR_CODE("FO4D"), FOUR_CHAR_CODE("STR#"), FOUR_CHAR_CODE("KVPL")};
    for (ResType type : types) {
        while (Handle h = Get1Resource(type, type == types[0] ? 128 : kListID)) {
            RemoveResource(h);
            if (ResError() != noErr) std::abort();
            DisposeHandle(h);
        }
    }
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
