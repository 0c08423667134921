// The host's database: tables of typed fields, their records, and per process a selection and a
// current record (loaded into a buffer that a save writes back). Tests build it through HostState.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "MacTypes.h"

namespace kvh {

struct Value;

struct HostField {
    std::string name;
    SInt16 type = 0;   // 0 alpha, 1 real, 2 text, 3 picture, 4 date, 6 boolean, 7 subtable, 8, 9, 11
    SInt16 length = 0; // alpha fields: the maximum length
    UInt16 attributes = 0;
    // The field's relation, as selector 131 answers it.
    SInt16 relatedTable = 0, relatedField = 0;
    std::string relationName;
};

// Record values in field order: alpha fields as strings, integers and longints as longints; pictures
// keep the host's 6-byte trailer.
typedef std::vector<Value> HostRecord;

struct HostSelection {
    std::vector<SInt32> records; // record numbers, in order
    SInt32 current = -1;         // the current record's number; -1 none, kNewRecordNumber a new one
    std::vector<Value> buffer;   // the current record as loaded or as changed since
};

struct HostTable {
    std::string name;
    std::vector<HostField> fields;
    std::vector<HostRecord> records;            // by record number
    std::vector<bool> deleted;                  // by record number
    SInt32 sequenceNumber = 1;                  // the number the next new record takes
    std::map<SInt32, HostSelection> selections; // by process
};

enum : SInt32 { kNewRecordNumber = -3 };

// The host's answers for the record services it refuses.
enum : SInt16 {
    kHostNoSuchTable = -9971,
    kHostNoSuchField = -9972,
    kHostNoCurrentRecord = -9973,
    kHostNoSuchRecord = -9974,
    kHostDamagedRecord = -9975,
};

struct HostDatabase {
    std::vector<HostTable> tables; // table n is tables[n - 1]

    // A table and its number; a record, its number (it joins no selection).
    SInt16 AddTable(const std::string& name, const std::vector<HostField>& fields);
    SInt32 AddRecord(SInt16 table, const std::vector<Value>& values);
    HostTable* Table(SInt64 number);
    // A process's selection of a table (made empty on first use).
    HostSelection& Selection(SInt16 table, SInt32 process);
    // Every live record of the table becomes the selection, the first one current.
    void AllRecords(SInt16 table, SInt32 process);
    SInt32 LiveRecords(SInt16 table);
};

} // namespace kvh
