// KV_GetVersion of the 64-bit build: the host passes both string parameters as Unicode texts, so the
// version and the product name are built as on the other builds and stored as new host strings, after
// the strings the parameters held are given back.
#include <cstring>

#include "framework/FourD.h"
#include "movie/KavimoPlug.h"
#include "movie/commands/VersionCommands.h"

namespace {

bool HoldsString(const FDStringBlock* block) {
    return block->fChars != nullptr || block->fHost1 != 0 || block->fHost2 != 0;
}

void StoreText(FDStringBlock* block, const unsigned char* text) {
    if (HoldsString(block)) FourD::DisposeFDStringBlock(block);
    FourD::CreateFDString(block);
    FourD::CopyStringBufferToFDString(reinterpret_cast<const char*>(text + 1), text[0], block);
}

} // namespace

long KV_GetVersion(unsigned char* version, unsigned char* name) {
    unsigned char versionText[9];
    unsigned char nameText[256];
    std::memset(versionText, 0, sizeof versionText);
    std::memset(nameText, 0, sizeof nameText);
    gKavimoPlug.GetVersion(versionText, nameText);
    StoreText(reinterpret_cast<FDStringBlock*>(version), versionText);
    StoreText(reinterpret_cast<FDStringBlock*>(name), nameText);
    return 0;
}
