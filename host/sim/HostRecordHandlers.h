// The handlers of the host's table, field and record selectors (HostRecords.cpp), listed in the
// entry table of HostEntry.cpp.
#pragma once

#include "host/sim/HostInternal.h"

namespace kvh {

// Declares the functions that answer calls about tables, fields and records, with the same
// signature as the process handlers so they fit the same table. Table and field numbers travel in
// the call fields and count from 1. The record handlers work on the selection of the current
// process, so a record must be made current or new before its fields are read, set, packed or
// saved.
SInt16 AnswerCountTables(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerCountFields(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerTableName(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFieldInfo(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFieldRelation(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerFieldByName(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerRecordNumber(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSelectedRecordNumber(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerRecordsInSelection(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGotoRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGotoSelectedRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerNewRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSaveRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGetPackedRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetPackedRecord(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerGetField(HostImpl&, CallFields&, FDEngineBlock*);
SInt16 AnswerSetField(HostImpl&, CallFields&, FDEngineBlock*);

} // namespace kvh
