// The host's tables, fields and records: the structure queries, the selection and current record of
// the calling process, packed records, the field values of the current record, and the record
// commands that statements name.
#include <cstring>

#include "MacMemory.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"
#include "host/sim/HostRecordHandlers.h"

namespace kvh {

// Keeps an in-memory database and answers the plug-in's calls on it. A table holds its records, a
// parallel list of deletion marks, and a selection for a process: a list of record numbers, the
// current record and a buffer with a copy of its values. Going to a record fills the buffer, the
// field and packed-record handlers read and change that buffer, and only saving writes it back to
// the table. EvaluateRecordCommand gives statements the same data through four command numbers.
SInt16 HostDatabase::AddTable(const std::string& name, const std::vector<HostField>& fields) {
    HostTable t;
    t.name = name;
    t.fields = fields;
    tables.push_back(t);
    // Table numbers count from 1, so the new size is the number of the table just added.
    return SInt16(tables.size());
}

SInt32 HostDatabase::AddRecord(SInt16 table, const std::vector<Value>& values) {
    HostTable* t = Table(table);
    if (!t) return -1;
    t->records.push_back(values);
    // A record has one value per field: missing values are filled with default ones and surplus
    // ones are cut.
    t->records.back().resize(t->fields.size());
    // The deletion marks share their index with the records, so both lists must grow together.
    t->deleted.push_back(false);
    ++t->sequenceNumber;
    // Record numbers count from 0, unlike table and field numbers, so the first record of a table
    // is 0.
    return SInt32(t->records.size() - 1);
}

// Numbers run from 1 to the table count, and anything else gives null. The wide parameter lets a
// number be checked before it is narrowed. The pointer leads into the table list, so do not hold
// it across AddTable.
HostTable* HostDatabase::Table(SInt64 number) {
    if (number < 1 || number > SInt64(tables.size())) return nullptr;
    return &tables[size_t(number - 1)];
}

// The table must exist, since the result is a reference and cannot report a missing one.
HostSelection& HostDatabase::Selection(SInt16 table, SInt32 process) {
    return Table(table)->selections[process];
}

// Selects the records that are not deleted and makes the first of them current. With records 0 to
// 3 and record 0 deleted, the selection is 1, 2, 3 and the current record 1. If none is left, the
// current record is -1 and the buffer is empty. Unsaved changes in the old buffer are lost.
void HostDatabase::AllRecords(SInt16 table, SInt32 process) {
    HostTable* t = Table(table);
    if (!t) return;
    HostSelection& s = t->selections[process];
    s.records.clear();
    for (size_t i = 0; i < t->records.size(); ++i)
        if (!t->deleted[i]) s.records.push_back(SInt32(i));
    s.current = s.records.empty() ? -1 : s.records[0];
    s.buffer = s.records.empty() ? std::vector<Value>() : t->records[size_t(s.current)];
}

SInt32 HostDatabase::LiveRecords(SInt16 table) {
    HostTable* t = Table(table);
    SInt32 n = 0;
    if (t)
        for (bool d : t->deleted)
            n += d ? 0 : 1;
    return n;
}

namespace {

// The empty value of a field type.
Value EmptyValue(SInt16 type) {
    switch (type) {
    case 0:
        return Value::String("");
    case 1:
        return Value::Real(0);
    case 2:
        return Value::Text("");
    case 3: {
        Value v;
        v.kind = ValueKind::Picture;
        return v;
    }
    case 4:
        return Value::Date(0, 0, 0);
    case 6:
        return Value::Boolean(false);
    // Both integer types are held as a longint; their different widths show when a value is packed
    // or handed to the plug-in.
    case 8:
    case 9:
        return Value::Longint(0);
    case 11:
        return Value::Time(0);
    // A type without a case here gets a default Value, which packs to no bytes at all.
    default:
        return Value();
    }
}

// A table together with the current process's selection in it. Both pointers may be used only
// after FindTable has returned noErr.
struct Place {
    HostTable* table = nullptr;
    HostSelection* selection = nullptr;
};

SInt16 FindTable(HostImpl& host, SInt16 number, Place& place) {
    place.table = host.state.database.Table(number);
    if (!place.table) return kHostNoSuchTable;
    place.selection = &place.table->selections[host.state.currentProcess];
    return noErr;
}

bool LiveRecord(const HostTable& t, SInt64 record) {
    return record >= 0 && record < SInt64(t.records.size()) && !t.deleted[size_t(record)];
}

// The caller must have checked that the record number is in range. The buffer is a copy, so later
// changes to it do not reach the table until AnswerSaveRecord.
void MakeCurrent(HostTable& t, HostSelection& s, SInt32 record) {
    s.current = record;
    s.buffer = t.records[size_t(record)];
    // Fields may have been added to the table after the record was stored, and the buffer must
    // have a value for each of them.
    s.buffer.resize(t.fields.size());
}

// The field of the current record: its definition and its value in the buffer.
SInt16 FindField(HostImpl& host, const CallFields& f, HostField*& field, Value*& value) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    if (f.field < 1 || f.field > SInt16(p.table->fields.size())) return kHostNoSuchField;
    // A new, unsaved record has its own marker rather than -1, so its fields can be read and set
    // before it is saved.
    if (p.selection->current == -1) return kHostNoCurrentRecord;
    field = &p.table->fields[size_t(f.field - 1)];
    // Resizing comes before the address is taken, as it may move the values. The pointer handed
    // out lasts until the buffer is next resized or replaced.
    p.selection->buffer.resize(p.table->fields.size());
    value = &p.selection->buffer[size_t(f.field - 1)];
    return noErr;
}

// Packed records: 'KVPR', a big-endian field count, then per field its type byte, a big-endian
// 32-bit length and the bytes of the value.
const UInt8 kPackedTag[4] = {'K', 'V', 'P', 'R'};

// Writes the lowest `bytes` bytes, highest first: 258 in two bytes becomes 1, 2.
void PutBE(std::vector<UInt8>& out, UInt64 v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(UInt8(v >> (8 * i)));
}

// The reverse of PutBE: 1, 2 gives (1 << 8) | 2 = 258. The caller must make sure that many bytes
// are there.
UInt64 GetBE(const UInt8* p, int bytes) {
    UInt64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

std::vector<UInt8> ValueBytes(SInt16 type, const Value& v) {
    std::vector<UInt8> out;
    switch (type) {
    case 0:
    case 2:
        out.assign(v.text.begin(), v.text.end());
        break;
    case 1: {
        UInt64 bits;
        // The bit pattern of the real is copied, not its value converted, so it comes back from
        // BytesValue unchanged.
        std::memcpy(&bits, &v.real, 8);
        PutBE(out, bits, 8);
        break;
    }
    case 3:
        out = v.picture;
        break;
    case 4:
        PutBE(out, UInt16(v.date.fDay), 2);
        PutBE(out, UInt16(v.date.fMonth), 2);
        PutBE(out, UInt16(v.date.fYear), 2);
        break;
    case 6:
        out.push_back(v.longint ? 1 : 0);
        break;
    case 8:
        // Only the low 16 bits are kept. -2 goes out as 65534, and the SInt16 cast in BytesValue
        // turns that back into -2.
        PutBE(out, UInt16(v.longint), 2);
        break;
    case 9:
    case 11:
        PutBE(out, UInt32(v.longint), 4);
        break;
    default:
        break;
    }
    return out;
}

// The value of `bytes` for a field type; false when the bytes cannot be one.
bool BytesValue(SInt16 type, const UInt8* p, size_t n, Value& v) {
    // Indexed by field type, with 0 for types of no fixed length. The check keeps the reads below
    // within the value: a date, for example, must have exactly 6 bytes, two each for day, month
    // and year.
    static const size_t kFixed[12] = {0, 8, 0, 0, 6, 0, 1, 0, 2, 4, 0, 4};
    if (type >= 0 && type < 12 && kFixed[type] && n != kFixed[type]) return false;
    v = EmptyValue(type);
    switch (type) {
    case 0:
    case 2:
        v.text.assign(reinterpret_cast<const char*>(p), n);
        return true;
    case 1: {
        UInt64 bits = GetBE(p, 8);
        std::memcpy(&v.real, &bits, 8);
        return true;
    }
    case 3:
        v.picture.assign(p, p + n);
        v.hasPicture = n > 0;
        return true;
    case 4:
        v.date = DateBlock{SInt16(GetBE(p, 2)), SInt16(GetBE(p + 2, 2)), SInt16(GetBE(p + 4, 2))};
        return true;
    case 6:
        v.longint = p[0] ? 1 : 0;
        return true;
    case 8:
        v.longint = SInt16(GetBE(p, 2));
        return true;
    case 9:
    case 11:
        v.longint = SInt32(GetBE(p, 4));
        return true;
    default:
        // A type without a case carries no data, which matches what ValueBytes writes for it.
        return n == 0;
    }
}

// The host owns the handle and keeps one at a time. The next text or non-empty picture read by
// AnswerGetField disposes of it, so a plug-in must take what it needs before then and must not
// dispose of it itself.
Handle HostCopy(HostImpl& host, const void* data, size_t size) {
    if (host.fieldRead) DisposeHandle(host.fieldRead);
    host.fieldRead = NewHandleOf(data, size);
    return host.fieldRead;
}

} // namespace

SInt16 AnswerCountTables(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = SInt64(host.state.database.tables.size());
    return noErr;
}

SInt16 AnswerCountFields(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostTable* t = host.state.database.Table(f.table);
    if (!t) return kHostNoSuchTable;
    f.param1 = SInt64(t->fields.size());
    return noErr;
}

SInt16 AnswerTableName(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostTable* t = host.state.database.Table(f.table);
    if (!t) return kHostNoSuchTable;
    ToPString(t->name, f.name, sizeof f.name);
    return noErr;
}

SInt16 AnswerFieldInfo(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostTable* t = host.state.database.Table(f.table);
    if (!t) return kHostNoSuchTable;
    if (f.field < 1 || f.field > SInt16(t->fields.size())) return kHostNoSuchField;
    const HostField& field = t->fields[size_t(f.field - 1)];
    ToPString(field.name, f.name, sizeof f.name);
    f.param1 = field.type;
    f.param2 = field.length;
    f.param4 = field.attributes;
    return noErr;
}

SInt16 AnswerFieldRelation(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostTable* t = host.state.database.Table(f.table);
    if (!t) return kHostNoSuchTable;
    if (f.field < 1 || f.field > SInt16(t->fields.size())) return kHostNoSuchField;
    const HostField& field = t->fields[size_t(f.field - 1)];
    f.param1 = field.relatedTable;
    f.param2 = field.relatedField;
    ToPString(field.relationName, f.name, sizeof f.name);
    return noErr;
}

// Takes the first match in table order, then field order, whatever table number came in. Both
// names are folded before they are compared.
SInt16 AnswerFieldByName(HostImpl& host, CallFields& f, FDEngineBlock*) {
    std::string wanted = FoldMacRoman(FromPString(f.name));
    auto& tables = host.state.database.tables;
    for (size_t t = 0; t < tables.size(); ++t)
        for (size_t i = 0; i < tables[t].fields.size(); ++i)
            if (FoldMacRoman(tables[t].fields[i].name) == wanted) {
                f.table = SInt16(t + 1);
                f.field = SInt16(i + 1);
                return noErr;
            }
    // Both numbers are cleared so that the ones passed in are not mistaken for a match.
    f.table = f.field = 0;
    return kHostNoSuchField;
}

SInt16 AnswerRecordNumber(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    // This is -1 without a current record, and kNewRecordNumber for one that has not been saved
    // yet.
    f.record = p.selection->current;
    return noErr;
}

SInt16 AnswerSelectedRecordNumber(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    // The answer is a position counted from 0: with records 4, 7, 9 selected and 7 current it is
    // 1. It stays -1 when the current record is outside the selection, as it is after
    // AnswerNewRecord.
    f.param1 = -1;
    const auto& r = p.selection->records;
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == p.selection->current) f.param1 = SInt64(i);
    return noErr;
}

SInt16 AnswerRecordsInSelection(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    f.param1 = SInt64(p.selection->records.size());
    return noErr;
}

SInt16 AnswerGotoRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    // Checked before anything changes, so a failed call leaves the selection and the current
    // record as they were.
    if (!LiveRecord(*p.table, f.record)) return kHostNoSuchRecord;
    // The record becomes the selection, as its only record.
    p.selection->records.assign(1, f.record);
    MakeCurrent(*p.table, *p.selection, f.record);
    return noErr;
}

SInt16 AnswerGotoSelectedRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    // Here `f.record` is a position in the selection, not a record number. With records 4, 7, 9
    // selected, position 2 makes record 9 current and position 3 is refused.
    if (f.record < 0 || f.record >= SInt32(p.selection->records.size())) return kHostNoSuchRecord;
    MakeCurrent(*p.table, *p.selection, p.selection->records[size_t(f.record)]);
    return noErr;
}

SInt16 AnswerNewRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    // The new record exists only in the buffer until AnswerSaveRecord adds it to the table. The
    // list of selected records is left alone until then.
    p.selection->current = kNewRecordNumber;
    p.selection->buffer.clear();
    for (const HostField& field : p.table->fields)
        p.selection->buffer.push_back(EmptyValue(field.type));
    return noErr;
}

SInt16 AnswerSaveRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    HostSelection& s = *p.selection;
    if (s.current == -1) return kHostNoCurrentRecord;
    s.buffer.resize(p.table->fields.size());
    if (s.current == kNewRecordNumber) {
        // The record gets its number only now, and it then becomes both the whole selection and
        // the current record, so a second save updates it instead of adding another.
        SInt32 number = host.state.database.AddRecord(f.table, s.buffer);
        s.records.assign(1, number);
        s.current = number;
        return noErr;
    }
    // Another process may have deleted the record since it became current here, as a deletion
    // clears only the selection of the process that asks for it.
    if (!LiveRecord(*p.table, s.current)) return kHostNoSuchRecord;
    p.table->records[size_t(s.current)] = s.buffer;
    return noErr;
}

SInt16 AnswerGetPackedRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    if (p.selection->current == -1) return kHostNoCurrentRecord;
    p.selection->buffer.resize(p.table->fields.size());
    // The header takes 6 bytes and a field 5 plus its value. One field of type 8 holding 258 gives
    // the tag, then 0, 1, then 8, then 0, 0, 0, 2, then 1, 2: 13 bytes in all.
    std::vector<UInt8> out(kPackedTag, kPackedTag + 4);
    PutBE(out, p.table->fields.size(), 2);
    for (size_t i = 0; i < p.table->fields.size(); ++i) {
        SInt16 type = p.table->fields[i].type;
        std::vector<UInt8> bytes = ValueBytes(type, p.selection->buffer[i]);
        out.push_back(UInt8(type));
        PutBE(out, bytes.size(), 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The handle is the plug-in's from here on.
    f.handle = NewHandleOf(out.data(), out.size());
    return f.handle ? noErr : memFullErr;
}

SInt16 AnswerSetPackedRecord(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Place p;
    if (SInt16 e = FindTable(host, f.table, p)) return e;
    if (p.selection->current == -1) return kHostNoCurrentRecord;
    std::vector<UInt8> in = HandleBytes(static_cast<Handle>(f.handle));
    size_t n = p.table->fields.size();
    if (in.size() < 6 || std::memcmp(in.data(), kPackedTag, 4) != 0 || GetBE(&in[4], 2) != n)
        return kHostDamagedRecord;
    // Values are collected here and reach the buffer only when the whole record has been read, so
    // a damaged one leaves the current values untouched.
    std::vector<Value> values(n);
    size_t at = 6;
    for (size_t i = 0; i < n; ++i) {
        // `at` never passes the end of the data, so the unsigned subtraction cannot wrap. The
        // field types must match the table's in order.
        if (in.size() - at < 5 || SInt16(in[at]) != p.table->fields[i].type) return kHostDamagedRecord;
        size_t length = size_t(GetBE(&in[at + 1], 4));
        at += 5;
        // The length comes from the data, so it is compared with the bytes that remain before
        // anything is read.
        if (length > in.size() - at) return kHostDamagedRecord;
        if (!BytesValue(p.table->fields[i].type, &in[at], length, values[i])) return kHostDamagedRecord;
        at += length;
    }
    // Bytes left over after the last field also mean that the record is damaged.
    if (at != in.size()) return kHostDamagedRecord;
    p.selection->buffer = values;
    return noErr;
}

SInt16 AnswerGetField(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostField* field = nullptr;
    Value* v = nullptr;
    if (SInt16 e = FindField(host, f, field, v)) return e;
    f.param1 = field->type;
    switch (field->type) {
    case 0:
        ToPString(v->text, f.string, sizeof f.string);
        break;
    case 1:
        // The call's real may be wider than the eight bytes copied into it, so the rest is cleared
        // first.
        std::memset(&f.real, 0, sizeof f.real);
        std::memcpy(&f.real, &v->real, sizeof v->real);
        break;
    case 2:
        f.text.fHandle = HostCopy(host, v->text.data(), v->text.size());
        f.text.fLength = SInt16(v->text.size());
        break;
    case 3:
        f.text.fHandle = v->picture.empty() ? nullptr : HostCopy(host, v->picture.data(), v->picture.size());
        f.text.fLength = -1;
        break;
    case 4:
        f.date = v->date;
        break;
    // Booleans and short integers both go back in the short field, unlike types 9 and 11, which
    // use the long one.
    case 6:
    case 8:
        f.shortValue = SInt16(v->longint);
        break;
    case 9:
    case 11:
        f.longValue = v->longint;
        break;
    default:
        break;
    }
    return noErr;
}

SInt16 AnswerSetField(HostImpl& host, CallFields& f, FDEngineBlock*) {
    HostField* field = nullptr;
    Value* v = nullptr;
    // On failure `field` stays null, so the choice of the handle below has to test the error
    // before it looks at the field's type.
    SInt16 error = FindField(host, f, field, v);
    // The host adopts the handle of a text or a picture whatever happens.
    Handle handed = (error != noErr || field->type == 2 || field->type == 3) ? f.text.fHandle : nullptr;
    if (error == noErr) {
        *v = EmptyValue(field->type);
        switch (field->type) {
        case 0:
            v->text = FromPString(f.string);
            // A length of 0 means no limit. With length 3, "abcde" is stored as "abc".
            if (field->length > 0 && v->text.size() > size_t(field->length))
                v->text.resize(size_t(field->length));
            break;
        case 1:
            std::memcpy(&v->real, &f.real, sizeof v->real);
            break;
        case 2: {
            std::vector<UInt8> bytes = HandleBytes(handed);
            v->text.assign(bytes.begin(), bytes.end());
            break;
        }
        case 3:
            v->picture = HandleBytes(handed);
            v->hasPicture = !v->picture.empty();
            break;
        case 4:
            v->date = f.date;
            break;
        case 6:
            v->longint = f.shortValue ? 1 : 0;
            break;
        case 8:
            v->longint = f.shortValue;
            break;
        case 9:
        case 11:
            v->longint = f.longValue;
            break;
        default:
            break;
        }
    }
    // Disposal comes last because the cases above copy their bytes out of this handle.
    if (handed) DisposeHandle(handed);
    return error;
}

// Returns false if the command is not one of the four handled here, so that the caller can look
// elsewhere. True means the command was recognised, and `error` then tells whether it worked.
bool EvaluateRecordCommand(HostImpl& host, SInt16 command, const std::vector<Value>& arguments, Value& result,
                           SInt16& error) {
    if (command != 47 && command != 58 && command != 83 && command != 244) return false;
    error = noErr;
    HostDatabase& db = host.state.database;
    // Stays 0 unless there is exactly one argument and it names a table, and 0 ends in
    // kHostNoSuchTable. The search runs to the end, so with two tables of the same name the last
    // one is taken.
    SInt16 table = 0;
    if (arguments.size() == 1)
        for (size_t i = 0; i < db.tables.size(); ++i)
            if (FoldMacRoman(db.tables[i].name) == FoldMacRoman(arguments[0].text)) table = SInt16(i + 1);
    if (!table) {
        error = kHostNoSuchTable;
        return true;
    }
    HostTable& t = *db.Table(table);
    HostSelection& s = t.selections[host.state.currentProcess];
    switch (command) {
    case 47:
        db.AllRecords(table, host.state.currentProcess);
        break;
    case 58:
        if (!LiveRecord(t, s.current)) {
            error = kHostNoCurrentRecord;
            break;
        }
        // The record is marked and its slot kept, so the numbers of the other records stay valid
        // in all selections.
        t.deleted[size_t(s.current)] = true;
        for (size_t i = 0; i < s.records.size(); ++i)
            if (s.records[i] == s.current) s.records.erase(s.records.begin() + long(i));
        s.current = -1;
        s.buffer.clear();
        break;
    case 83:
        result = Value::Longint(db.LiveRecords(table));
        break;
    case 244:
        // Deleting does not lower this number. After three additions and one deletion it has risen
        // by 3, while command 83 counts only 2 more live records.
        result = Value::Longint(t.sequenceNumber);
        break;
    }
    return true;
}

} // namespace kvh
