// Glue libraries that misbehave, each built as its own QTMLGLUE.DLL for the glue loader's tests:
//   KV_FAKE_GLUE_NO_INIT   no "__InitQTMLGlue"
//   KV_FAKE_GLUE_FAILS     an "__InitQTMLGlue" that answers an error
//   KV_FAKE_GLUE_QT3       a QuickTime that reports version 3.0
#include "QTMLGlue.h"

#if defined(KV_FAKE_GLUE_NO_INIT)
extern "C" long __InitQTMLGlueMissing(QTMLGlueTable*) {
    return 0;
}
#elif defined(KV_FAKE_GLUE_FAILS)
extern "C" long __InitQTMLGlue(QTMLGlueTable*) {
    return -2095;
}
#else
namespace {
OSErr OldGestalt(OSType selector, SInt32* response) {
    if (selector != FOUR_CHAR_CODE("qtim") && selector != FOUR_CHAR_CODE("qtvv")) return -5551;
    *response = 0x03008000;
    return 0;
}
} // namespace

extern "C" long __InitQTMLGlue(QTMLGlueTable* table) {
    if (!table || table->fVersion != kQTMLGlueTableVersion || table->fSize != kQTMLGlueTableSize) return -50;
    table->fSlots[kQTSlot_QTMLGestalt] = reinterpret_cast<void*>(&OldGestalt);
    return 0;
}
#endif

extern "C" long __DeinitQTMLGlue(void) {
    return 0;
}
