// The 64-bit build's second host entry: FourDPack without the capture of the host's classic entry.
#include "framework/CXParam.h"
#include "framework/FourDPlug.h"

extern "C" void FourDPackex(long selector, void* params, void* data, void* result) {
    FourDPlug::PlugMain(selector, static_cast<CXParam*>(params), static_cast<CXResult*>(result),
                        static_cast<long*>(data));
}
