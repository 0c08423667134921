// Atom containers and atom paths: a stored container walked whole through the toolbox's atom calls,
// then read and changed by a path taken from the input, through QTAtomUtils.
// Input: path length (1 byte), the path, an operation byte, then the container's bytes.
#include <cstdint>
#include <string>

#include "AtomContainers.h"
#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/AtomPaths.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Every atom below the parent, by type and index, with its data copied out three ways.
void Walk(QTAtomContainer c, QTAtom parent, int depth) {
    // The nesting comes from the input, so recursion needs a bound of its own. Depths 0 to 12 are
    // walked.
    if (depth > 12) return;
    QTAtomType type = 0;
    int types = 0;
    // The type is passed in as the last one seen and comes back as the next, with 0 to begin. The
    // cap stops a chain of types that does not end; at most 63 are visited.
    while (QTGetNextChildType(c, parent, type, &type) == noErr && type != 0 && ++types < 64) {
        const short count = QTCountChildrenOfType(c, parent, type);
        // Atom indexes start at 1.
        for (short i = 1; i <= count && i <= 64; ++i) {
            QTAtomID id = 0;
            QTAtom atom = QTFindChildByIndex(c, parent, type, i, &id);
            if (!atom) continue;
            short index = 0;
            QTFindChildByID(c, parent, type, id, &index);
            QTAtomType t = 0;
            QTAtomID aid = 0;
            QTGetAtomTypeAndID(c, atom, &t, &aid);
            QTGetAtomParent(c, atom);
            long size = 0;
            Ptr p = nullptr;
            if (QTGetAtomDataPtr(c, atom, &size, &p) == noErr && p && size > 0) {
                // The volatile reads cannot be optimised away, so a size that reaches beyond the
                // block touches memory there. The check for size > 0 keeps p[size - 1] from
                // reading before the data.
                volatile char first = p[0], last = p[size - 1];
                (void)first, (void)last;
            }
            char buffer[64];
            long actual = 0;
            // With true, an atom longer than the 64 bytes is cut to fit instead of refused.
            QTCopyAtomDataToPtr(c, atom, true, sizeof buffer, buffer, &actual);
            // Starts empty, so the copy has to grow the handle to the atom's size.
            Handle h = NewHandle(0);
            if (h) {
                QTCopyAtomDataToHandle(c, atom, h);
                DisposeHandle(h);
            }
            QTAtomContainer copy = nullptr;
            if (QTCopyAtom(c, atom, &copy) == noErr && copy) QTDisposeAtomContainer(copy);
            Walk(c, atom, depth + 1);
        }
    }
    // Goes over the same children again, regardless of type. The call in the condition moves child
    // along, so the body is empty.
    QTAtom child = 0;
    for (int n = 0; n < 256 && QTNextChildAnyType(c, parent, child, &child) == noErr && child; ++n) {
    }
}

// Makes every read first, then one change picked by op, then walks the result. Errors are ignored
// because most paths from the input name no atom.
void ByPath(QTAtomContainer c, const std::string& path, uint8_t op) {
    const char* p = path.c_str();
    const long n = long(path.size());
    Boolean exists = false;
    long depth = 0, value = 0, size = 0;
    // The two overloads differ in the last argument: one answers yes or no, the other a depth.
    QTAtomUtils::TestPath(c, p, n, &exists);
    QTAtomUtils::TestPath(c, p, n, &depth);
    ChildrenTypeInfo** types = nullptr;
    if (QTAtomUtils::GetTypes(c, p, n, &types) == noErr && types) QTMLDisposeHandle(Handle(types));
    QTAtomUtils::CountChildrenOfType(c, p, n, FOUR_CHAR_CODE("KVDI"), &value);
    QTAtomUtils::GetID(c, p, n, &value);
    QTAtomUtils::GetSize(c, p, n, &size);
    char buffer[300];
    // GetSize has just left the atom's own size here, so it must be set back to the buffer's room
    // before GetData uses it.
    size = sizeof buffer;
    QTAtomUtils::GetData(c, p, n, buffer, &size);
    QTAtomUtils::GetLong(c, p, n, &value);
    OSType type = 0;
    QTAtomUtils::GetOSType(c, p, n, &type);
    unsigned char text[256];
    QTAtomUtils::GetString(c, p, n, text);
    static const unsigned char kName[] = "\x04name";
    switch (op % 8) {
    case 0:
        QTAtomUtils::SetLong(c, p, n, 0x12345678);
        break;
    case 1:
        QTAtomUtils::SetString(c, p, n, kName);
        break;
    case 2:
        QTAtomUtils::SetID(c, p, n, 7);
        break;
    case 3:
        QTAtomUtils::Insert(c, p, n, buffer, 5);
        break;
    case 4:
        QTAtomUtils::InsertLong(c, p, n, FOUR_CHAR_CODE("LONG"), 3, 1, 99);
        break;
    case 5:
        // Bit 3 of op is not used by the choice of case, so it sets the last argument: op 5 passes
        // 0 and op 13 passes 8.
        QTAtomUtils::Remove(c, p, n, op & 8);
        break;
    case 6:
        QTAtomUtils::SetData(c, p, n, buffer, 17);
        break;
    default:
        QTAtomUtils::InsertString(c, p, n, FOUR_CHAR_CODE("STRG"), 0, 0, kName);
        break;
    }
    Walk(c, kParentAtomIsContainer, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The count at the end is compared with this one, not with zero, so handles that outlive a run
    // do not matter.
    const long live = TBMem_LiveHandles();
    fuzz::Input in(data, size);
    // The order of reads fixes the input's layout: 02 41 42 05 and more gives the path "AB",
    // operation 5 and the remaining bytes as container.
    std::vector<uint8_t> pathBytes = in.Bytes(in.U8());
    const std::string path(pathBytes.begin(), pathBytes.end());
    const uint8_t op = in.U8();
    std::vector<uint8_t> container = in.Rest();

    AtomSpec specs[kMaxAtomPathSpecs];
    long count = 0;
    if (ParseAtomPath(path.data(), long(path.size()), specs, kMaxAtomPathSpecs, &count) == noErr) {
        // The resolvers get a copy of their own, disposed before the walk makes another.
        Handle h = fuzz::HandleOf(container);
        if (h) {
            QTAtom atom = 0;
            long depth = 0;
            ResolveAtomOld(h, specs, count, &atom);
            ResolveAtom(h, specs, count, &depth, &atom);
            DisposeHandle(h);
        }
    }
    // The call takes no length, so an input under 20 bytes is passed as null.
    QTAtomUtils::IsValidContainerHeader(container.size() >= 20 ? container.data() : nullptr);

    Handle c = fuzz::HandleOf(container);
    if (!c) return 0;
    // Walks the container as stored, before ByPath changes it.
    Walk(c, kParentAtomIsContainer, 0);
    ByPath(c, path, op);
    QTDisposeAtomContainer(c);
    if (TBMem_LiveHandles() != live) __builtin_trap(); // a handle was lost
    return 0;
}
