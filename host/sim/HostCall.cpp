// Calling a command: the host's storage of each parameter built from the command's kind bytes, an
// array of pointers to it, a result slot holding a sentinel, and every parameter read back after.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "MacMemory.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

// Room for the largest storage the host makes for one parameter (a value block).
struct alignas(8) Storage {
    // A Pascal string needs 256 of these bytes. The alignment of 8 allows the start to be read as
    // a double, a handle or one of the parameter blocks.
    UInt8 bytes[264];
};

// Converts what it can and gives 0 for the rest, such as dates and pictures. A real loses its
// fraction toward zero (2.9 gives 2, -2.9 gives -2), and text is read as leading decimal digits,
// so 12abc gives 12 and abc gives 0.
SInt32 AsLong(const Value& v) {
    switch (v.kind) {
    case ValueKind::Longint:
    case ValueKind::Boolean:
    case ValueKind::Time:
        return v.longint;
    case ValueKind::Real:
        return SInt32(v.real);
    case ValueKind::Text:
    case ValueKind::String:
        return SInt32(std::strtol(v.text.c_str(), nullptr, 10));
    default:
        return 0;
    }
}

double AsReal(const Value& v) {
    switch (v.kind) {
    case ValueKind::Real:
        return v.real;
    case ValueKind::Text:
    case ValueKind::String:
        return std::strtod(v.text.c_str(), nullptr);
    default:
        // Longints, booleans and times widen from their integer value; kinds without a number
        // arrive as 0.
        return AsLong(v);
    }
}

// Numbers are formatted as text, but booleans, times, dates, pictures and arrays become an empty
// string.
std::string AsText(const Value& v) {
    switch (v.kind) {
    case ValueKind::Text:
    case ValueKind::String:
        return v.text;
    case ValueKind::Longint:
    case ValueKind::Real:
        return FormatValue(v);
    default:
        return std::string();
    }
}

// Owns the parameter storage for one call. Build fills it and collects the addresses, the plug-in
// reads and writes through those addresses, ReadBack copies the values out, and the destructor
// releases the handles and strings. The object must therefore outlive both the call and the
// reading back.
class ParameterList {
public:
    explicit ParameterList(HostImpl& host) : fHost(host) {}
    ~ParameterList() {
        for (auto& p : fParams)
            Free(*p);
    }

    // Makes one parameter for each kind byte, using a default Value where the caller gave no
    // argument: two arguments for three kinds leave the third zero or empty. On failure it returns
    // false with error set, and the destructor releases the parameters already built.
    bool Build(const CommandInfo& command, const std::vector<Value>& args, std::string& error) {
        if (args.size() > command.kinds.size()) {
            error = command.name + " takes " + std::to_string(command.kinds.size()) + " parameters, not " +
                    std::to_string(args.size());
            return false;
        }
        for (size_t i = 0; i < command.kinds.size(); ++i) {
            // Each Param is allocated on its own so that its address stays put when fParams grows;
            // fPointers would otherwise dangle.
            std::unique_ptr<Param> p(new Param);
            // The mask leaves the bare kind, which Fill, Read and Free all switch on.
            p->kind = command.kinds[i] & kKindMask;
            // Fill may leave storage untouched, as for a date parameter given no date, so zero has
            // to be the starting value.
            std::memset(p->storage.bytes, 0, sizeof p->storage.bytes);
            if (!Fill(*p, i < args.size() ? args[i] : Value())) {
                error = "parameter " + std::to_string(i + 1) + " of " + command.name + " has kind " +
                        std::to_string(p->kind) + ", which the host cannot pass";
                return false;
            }
            // The address is taken before the move, which leaves p null.
            fPointers.push_back(p->storage.bytes);
            fParams.push_back(std::move(p));
        }
        return true;
    }

    void* Pointers() { return fPointers.data(); }

    std::vector<Value> ReadBack() const {
        std::vector<Value> values;
        for (const auto& p : fParams)
            values.push_back(Read(*p));
        return values;
    }

private:
    struct Param {
        UInt8 kind = 0;
        Storage storage;
        Handle initial = nullptr; // the picture the host passed, released when the plug-in replaces it
    };

    template <class T> static T& At(Param& p) { return *reinterpret_cast<T*>(p.storage.bytes); }
    template <class T> static const T& At(const Param& p) {
        return *reinterpret_cast<const T*>(p.storage.bytes);
    }

    // Writes the value in the layout of the parameter's kind. False means a kind the host has no
    // layout for, and in that case nothing has been allocated.
    bool Fill(Param& p, const Value& v) {
        switch (p.kind) {
        case kKindLongint:
        case kKindTime:
            At<SInt32>(p) = AsLong(v);
            return true;
        case kKindBoolean:
            // The value passes through AsLong first, so a real of 0.5 truncates to 0 and arrives
            // as false.
            At<UInt8>(p) = AsLong(v) ? 1 : 0;
            return true;
        case kKindReal:
            At<double>(p) = AsReal(v);
            return true; // the double in a 10-byte slot
        case kKindDate:
            if (v.kind == ValueKind::Date) At<DateBlock>(p) = v.date;
            return true;
        case kKindString:
            if (fHost.state.unicodeStrings) {
                // In Unicode mode the storage holds only a descriptor. The characters stay in the
                // host's string table until Free erases them.
                At<FDStringBlock>(p) = fHost.NewString(MacRomanToUTF16(AsText(v)));
                return true;
            }
            ToPString(AsText(v), p.storage.bytes, 256);
            return true;
        case kKindText: {
            std::string text = AsText(v);
            // The length field is a signed 16-bit number, so it could not hold more than 32767. A
            // text of 40000 bytes is passed as its first 32000.
            if (text.size() > 32000) text.resize(32000);
            TextBlock& t = At<TextBlock>(p);
            t.fLength = SInt16(text.size());
            // Empty text is passed as length 0 with a null handle, so nothing is allocated and
            // Free has nothing to dispose.
            t.fHandle = text.empty() ? nullptr : NewHandleOf(text.data(), text.size());
            return true;
        }
        case kKindPicture:
            if (v.kind == ValueKind::Picture && v.hasPicture)
                p.initial = NewHandleOf(v.picture.data(), v.picture.size());
            // Without a picture argument this stores null. Otherwise the same handle sits in both
            // the storage and initial, which lets Free tell whether the plug-in replaced it.
            At<Handle>(p) = p.initial;
            return true;
        case kKindStringArray: {
            ValueBlock& b = At<ValueBlock>(p);
            std::vector<std::string> elements;
            // A value of another kind becomes an array of no elements, not an error.
            if (v.kind == ValueKind::StringArray) elements = v.strings;
            b.fKind = kKindStringArray;
            b.u.fArray.fCount = SInt32(elements.size());
            b.u.fArray.fElements = NewStringArrayHandle(elements);
            return true;
        }
        default:
            return false;
        }
    }

    // Reads the storage as it stands after the call, so a parameter the plug-in changed gives the
    // new value and an untouched one gives back what Fill wrote.
    Value Read(const Param& p) const {
        switch (p.kind) {
        case kKindLongint:
            return Value::Longint(At<SInt32>(p));
        case kKindTime:
            return Value::Time(At<SInt32>(p));
        case kKindBoolean:
            return Value::Boolean(At<UInt8>(p) != 0);
        case kKindReal:
            return Value::Real(At<double>(p));
        case kKindDate: {
            const DateBlock& d = At<DateBlock>(p);
            return Value::Date(d.fDay, d.fMonth, d.fYear);
        }
        case kKindString:
            if (fHost.state.unicodeStrings) {
                const LiveString* live = fHost.FindString(At<FDStringBlock>(p));
                // The stored units end with a terminator, hence the minus 1: abc is held as 4
                // units and 3 are converted. A descriptor the host no longer knows reads as an
                // empty string.
                return Value::String(live ? UTF16ToMacRoman(live->units.data(), live->units.size() - 1)
                                          : std::string());
            }
            return Value::String(FromPString(p.storage.bytes));
        case kKindText: {
            // The text is wrapped in a value block so that FromValueBlock does the decoding for
            // parameters, arrays and results alike.
            ValueBlock b{};
            b.fKind = kKindText;
            b.u.fText = At<TextBlock>(p);
            return FromValueBlock(b);
        }
        case kKindPicture: {
            Handle h = At<Handle>(p);
            if (!h) {
                // A null handle still reads as kind Picture, so the caller can tell an empty
                // picture from a parameter that could not be read.
                Value none;
                none.kind = ValueKind::Picture;
                return none;
            }
            return Value::Picture(HandleBytes(h));
        }
        case kKindStringArray:
            return FromValueBlock(At<ValueBlock>(p));
        default:
            return Value();
        }
    }

    // Releases whatever the storage holds at the end of the call, including a handle the plug-in
    // put there, so values must be read back first.
    void Free(Param& p) {
        switch (p.kind) {
        case kKindString:
            // The host's own string of the parameter goes when the call is over.
            if (fHost.state.unicodeStrings && fHost.FindString(At<FDStringBlock>(p)))
                fHost.strings.erase(At<FDStringBlock>(p).fHost2);
            break;
        case kKindText:
            if (At<TextBlock>(p).fHandle) DisposeHandle(At<TextBlock>(p).fHandle);
            break;
        case kKindPicture:
            if (At<Handle>(p)) DisposeHandle(At<Handle>(p));
            // If picture A was passed and the plug-in stored B, the line above disposes B and this
            // one A. If A is still in place, the comparison prevents disposing it twice; if the
            // plug-in stored null, A is disposed here.
            if (p.initial && p.initial != At<Handle>(p)) DisposeHandle(p.initial);
            break;
        case kKindStringArray:
            if (At<ValueBlock>(p).u.fArray.fElements) DisposeHandle(At<ValueBlock>(p).u.fArray.fElements);
            break;
        default:
            break;
        }
        std::memset(p.storage.bytes, 0, sizeof p.storage.bytes);
        p.initial = nullptr;
    }

    HostImpl& fHost;
    std::vector<std::unique_ptr<Param>> fParams;
    std::vector<void*> fPointers;
};

// The result slot: longint-like results live in the slot; the others in storage the slot points to.
class ResultSlot {
public:
    explicit ResultSlot(UInt8 kind) : fKind(kind & kKindMask) {
        // The fill marks storage as unwritten, and Written looks for a byte that differs. Text is
        // zeroed instead, because its handle field must be null, not filler, when the destructor
        // tests it.
        std::memset(fStorage.bytes, 0x7F, sizeof fStorage.bytes);
        if (fKind == kKindText) std::memset(fStorage.bytes, 0, sizeof(TextBlock));
        fSlot = InSlot() ? intptr_t(kResultSentinel) : reinterpret_cast<intptr_t>(fStorage.bytes);
    }
    ~ResultSlot() {
        TextBlock* t = reinterpret_cast<TextBlock*>(fStorage.bytes);
        if (fKind == kKindText && t->fHandle) DisposeHandle(t->fHandle);
        // An unwritten slot holds the sentinel, which must not be disposed as a handle, so Written
        // is asked first.
        if (fKind == kKindPicture && Written() && fSlot) DisposeHandle(reinterpret_cast<Handle>(fSlot));
    }

    void* Address() { return &fSlot; }

    // Tells a result from an untouched slot by comparing with the starting state. A result
    // identical to that state counts as not written: the sentinel value itself, or a text with
    // length 0 and a null handle.
    bool Written() const {
        if (InSlot()) return fSlot != intptr_t(kResultSentinel);
        // The slot started out pointing at our storage, so any other value was put there by the
        // plug-in.
        if (fSlot != reinterpret_cast<intptr_t>(fStorage.bytes)) return true;
        if (fKind == kKindText) {
            const TextBlock* t = reinterpret_cast<const TextBlock*>(fStorage.bytes);
            return t->fLength != 0 || t->fHandle != nullptr;
        }
        for (size_t i = 0; i < Width(); ++i)
            if (fStorage.bytes[i] != 0x7F) return true;
        return false;
    }

    // Kinds whose result lies in storage have no number to give, so they report the sentinel.
    SInt32 Long() const { return InSlot() ? SInt32(fSlot) : kResultSentinel; }

    Value Read() const {
        // Stops filler or sentinel bytes from being decoded as a date, a real or a handle.
        if (!Written()) return Value();
        const UInt8* s = fStorage.bytes;
        switch (fKind) {
        case kKindLongint:
            return Value::Longint(SInt32(fSlot));
        case kKindTime:
            return Value::Time(SInt32(fSlot));
        case kKindBoolean:
            return Value::Boolean(fSlot != 0);
        case kKindPicture:
            return Value::Picture(HandleBytes(reinterpret_cast<Handle>(fSlot)));
        case kKindReal: {
            double d;
            std::memcpy(&d, s, sizeof d);
            return Value::Real(d);
        }
        case kKindDate: {
            DateBlock d;
            std::memcpy(&d, s, sizeof d);
            return Value::Date(d.fDay, d.fMonth, d.fYear);
        }
        case kKindString:
            return Value::String(FromPString(s));
        case kKindText: {
            ValueBlock b{};
            b.fKind = kKindText;
            std::memcpy(&b.u.fText, s, sizeof(TextBlock));
            return FromValueBlock(b);
        }
        default:
            return Value();
        }
    }

private:
    // Kind 0, a command without a result, is kept in the slot too, so it starts with the sentinel
    // and reads as not written while the plug-in leaves it alone. A picture belongs here because
    // its handle is the slot value.
    bool InSlot() const {
        return fKind == 0 || fKind == kKindLongint || fKind == kKindTime || fKind == kKindBoolean ||
               fKind == kKindPicture;
    }
    // The number of storage bytes Written scans. A real has a 10-byte slot although Read takes
    // only the 8 bytes of a double; text and in-slot kinds are decided before the scan and need no
    // width.
    size_t Width() const {
        switch (fKind) {
        case kKindReal:
            return 10;
        case kKindDate:
            return sizeof(DateBlock);
        case kKindString:
            return 256;
        default:
            return 0;
        }
    }

    UInt8 fKind;
    Storage fStorage;
    intptr_t fSlot;
};

} // namespace

// Looks the command up and forwards to the overload that makes the call. An unknown name comes
// back as a result with an error text and called left unset.
CallResult HostSim::Call(const std::string& name, const std::vector<Value>& args) {
    const CommandInfo* c = FindCommand(name);
    if (!c) {
        CallResult r;
        r.error = "unknown command " + name;
        return r;
    }
    return Call(*c, args);
}

CallResult HostSim::Call(SInt16 number, const std::vector<Value>& args) {
    const CommandInfo* c = FindCommand(number);
    if (!c) {
        CallResult r;
        r.error = "no command number " + std::to_string(number);
        return r;
    }
    return Call(*c, args);
}

// An early return carries an error and leaves called unset. The result keeps a pointer to the
// command, so the CommandInfo must outlive it.
CallResult HostSim::Call(const CommandInfo& command, const std::vector<Value>& args) {
    CallResult r;
    r.command = &command;
    if (!fImpl->entry) {
        r.error = "no plug-in is loaded";
        return r;
    }
    if (command.IsArea()) {
        r.error = command.name + " is an area command: send it area events";
        return r;
    }
    ParameterList params(*fImpl);
    if (!params.Build(command, args, r.error)) return r;
    ResultSlot result(command.resultKind);
    Raw(command.number, params.Pointers(), nullptr, result.Address());
    r.called = true;
    // The slot and the parameters are decoded into r while both objects are alive, since their
    // destructors dispose the handles the values come from.
    r.resultWritten = result.Written();
    r.result = result.Long();
    r.resultValue = result.Read();
    r.values = params.ReadBack();
    return r;
}

// Sends one event through the same entry as a command, with four fixed parameters. Event and
// reference point into the result, so what the plug-in changes there reaches the caller; rectangle
// and name are local copies whose changes are dropped.
AreaEventResult HostSim::SendAreaEvent(const EventRecord& event, const Rect& rect, const std::string& name,
                                       SInt32 reference) {
    AreaEventResult r;
    r.event = event;
    r.reference = reference;
    Rect area = rect;
    UInt8 areaName[256];
    ToPString(name, areaName, sizeof areaName);
    SInt16 number = 1;
    for (const CommandInfo& c : fImpl->commands)
        if (c.IsArea()) number = c.number;
    void* params[4] = {&r.event, &area, areaName, &r.reference};
    intptr_t slot = kResultSentinel;
    Raw(number, params, nullptr, &slot);
    r.resultWritten = slot != intptr_t(kResultSentinel);
    return r;
}

} // namespace kvh
