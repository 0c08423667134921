// Record statements the host runs by command name with a table argument: "COMMAND([Table])".
#include <cstdio>

#include "framework/FourD.h"
#include "framework/ValueBlock.h"
#include "framework/utils/StringUtils.h"

namespace {

enum : short {
    kCommandAllRecords = 47,
    kCommandDeleteRecord = 58,
    kCommandRecordsInTable = 83,
    kCommandSequenceNumber = 244,
};

constexpr size_t kNameSize = 256;
// Room for "name([table])" with the longest names, so a statement is never cut short.
constexpr size_t kStatementSize = 2 * kNameSize + 4;

// The statement "name([table])" of a command and a table; -1 for a command without a name, the table
// name's error unchanged.
short TableStatement(short command, short table, char* statement, size_t size) {
    char tableName[kNameSize];
    short error = FourD::GetFileNameC(table, tableName);
    if (error != noErr) return error;
    char name[kNameSize];
    FourD::GetCommandNameC(command, name);
    if (!name[0]) return -1;
    std::snprintf(statement, size, "%s([%s])", name, tableName);
    return noErr;
}

short RunTableStatement(short command, short table) {
    char statement[kStatementSize];
    short error = TableStatement(command, table, statement, sizeof statement);
    return error != noErr ? error : FourD::ExecProc(statement);
}

short EvalTableStatement(short command, short table, long* value) {
    *value = 0;
    char statement[kStatementSize];
    short error = TableStatement(command, table, statement, sizeof statement);
    if (error != noErr) return error;
    unsigned char expression[256];
    CopyC2PStr(statement, expression);
    REAL_U real{};
    error = FourD::ExecFunc(expression, &real);
    if (error == noErr) *value = REALToLong(real);
    return error;
}

} // namespace

short FourD::DeleteRecord(short table) {
    return RunTableStatement(kCommandDeleteRecord, table);
}

short FourD::AllRecords(short table) {
    return RunTableStatement(kCommandAllRecords, table);
}

short FourD::SequenceNumber(short table, long* value) {
    return EvalTableStatement(kCommandSequenceNumber, table, value);
}

short FourD::RecordsInFile(short table, long* value) {
    return EvalTableStatement(kCommandRecordsInTable, table, value);
}
