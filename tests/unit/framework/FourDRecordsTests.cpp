// Tables, fields and records over the host simulator, on both sides of the version-11 gate: the
// structure queries, the selection and current record, field values of every type, packed records,
// and the record statements the host runs by command name.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "framework/FieldData.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"

namespace {

std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// PtrToHand copies the bytes into a new handle, which the caller has to dispose.
Handle Bytes(const std::string& s) {
    Handle h = nullptr;
    EXPECT_EQ(noErr, PtrToHand(s.data(), &h, long(s.size())));
    return h;
}

// A null handle reads as an empty string, so a test that must tell null from empty has to compare
// the handle itself.
std::string HandleString(Handle h) {
    return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}

kvh::HostField Field(const char* name, SInt16 type, SInt16 length = 0) {
    kvh::HostField f;
    f.name = name;
    f.type = type;
    f.length = length;
    return f;
}

// Each test runs once per host version against a new simulator holding the same two tables. The
// wrappers keep version and entry points in statics, so SetUp points these at the simulator and
// TearDown puts them back.
class FourDRecordsTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        fHost = std::make_unique<kvh::HostSim>();
        // The simulator and the wrappers each hold a version. Both must be the same, or the
        // wrappers would choose an entry that the simulated host does not match.
        fHost->State().version = GetParam();
        fSavedVersion = FourD::fVersion;
        FourD::fVersion = GetParam();
        FourD::fCallBackAddress = &kvh_HostEntry;
        // The version is set just above because this choice depends on it. A classic host gets no
        // version-11 entry at all.
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
        kvh::HostDatabase& db = fHost->State().database;
        // The one field with a relation. It points to table 2, field 1, which is Label in Other,
        // so Other has to stay the second table added.
        kvh::HostField arrival = Field("Arrival", 11);
        arrival.attributes = 0x0105;
        arrival.relatedTable = 2;
        arrival.relatedField = 1;
        arrival.relationName = "Owner";
        // Field numbers are positions counted from 1: Name 1, Height 2, Notes 3, Photo 4, Born 5,
        // Active 6, Visits 7, Age 8, Points 9, Arrival 10. The tests use these numbers directly,
        // so a new field belongs at the end.
        fPeople = db.AddTable("People", {Field("Name", 0, 20), Field("Height", 1), Field("Notes", 2),
                                         Field("Photo", 3), Field("Born", 4), Field("Active", 6),
                                         Field("Visits", 7), Field("Age", 8), Field("Points", 9), arrival});
        fOther = db.AddTable("Other", {Field("Label", 0, 10)});
    }
    void TearDown() override {
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fVersion = fSavedVersion;
        // Checked before the simulator goes away: every host string handed out during the test
        // must have been released by now.
        EXPECT_EQ(0, fHost->LiveStrings());
        fHost.reset();
    }
    // The vector counts from 0 and table numbers from 1, so index 0 is the first table added.
    kvh::HostTable& People() { return fHost->State().database.tables[0]; }
    const std::vector<std::string>& Statements() { return fHost->State().statements; }

    std::unique_ptr<kvh::HostSim> fHost;
    SInt16 fPeople = 0, fOther = 0;
    SInt32 fSavedVersion = 0;
};

// Both versions are past 0x0801, so command names come from the host in either run. They differ in
// which side of 0x1100 they are on.
INSTANTIATE_TEST_SUITE_P(Hosts, FourDRecordsTest, ::testing::Values(0x0810, 0x1130));

TEST_P(FourDRecordsTest, StructureQueriesAnswerTablesFieldsNamesAndTypes) {
    short count = -1;
    EXPECT_EQ(noErr, FourD::CountFiles(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(noErr, FourD::CountFields(fPeople, &count));
    EXPECT_EQ(10, count);
    unsigned char name[256];
    EXPECT_EQ(noErr, FourD::GetFileName(fOther, name));
    EXPECT_EQ("Other", PStr(name));
    char cname[256];
    EXPECT_EQ(noErr, FourD::GetFileNameC(fPeople, cname));
    EXPECT_STREQ("People", cname);
    // Neither a real type nor the -1 that stands for a failed query, so the result must have been
    // written by the call.
    short type = -2;
    EXPECT_EQ(noErr, FourD::GetFieldType(fPeople, 4, &type));
    EXPECT_EQ(kFieldPicture, type);
    // The dual-path queries take the version-11 entry from 0x1100.
    EXPECT_EQ(FourD::IsVersion11OrLater() ? 1 : 0, fHost->CountCalls(-12, true));
}

TEST_P(FourDRecordsTest, StructureQueriesGiveNeutralAnswersOnError) {
    // Start values that no query here should answer, so the neutral results below must have been
    // stored by the wrappers.
    short count = 7, type = 7;
    EXPECT_NE(noErr, FourD::CountFields(9, &count));
    EXPECT_EQ(0, count);
    // Field 11 is one past the last field of People.
    EXPECT_NE(noErr, FourD::GetFieldType(fPeople, 11, &type));
    // The neutral answer cannot be 0, since 0 is the type of an alpha field such as Name.
    EXPECT_EQ(-1, type);
    unsigned char name[256] = "\x03old";
    EXPECT_NE(noErr, FourD::GetFileName(0, name));
    EXPECT_EQ(0, name[0]);
}

TEST_P(FourDRecordsTest, LongTableNamesAreCutToThirtyOneCharacters) {
    // A third table with a name of 40 characters and no fields. Only the first 31 characters may
    // come back.
    SInt16 table = fHost->State().database.AddTable(std::string(40, 'T'), {});
    char name[256];
    EXPECT_EQ(noErr, FourD::GetFileNameC(table, name));
    EXPECT_EQ(std::string(31, 'T'), name);
}

TEST_P(FourDRecordsTest, FieldsAreFoundByNameAndDescribedWithTheirRelation) {
    short table = 0, field = 0;
    // The literal is split because the a of "arrival" is a hex digit. The field is called
    // "Arrival", so the lookup has to ignore case.
    unsigned char wanted[] = "\x07"
                             "arrival";
    EXPECT_EQ(noErr, FourD::GetFileFieldNum(wanted, &table, &field));
    EXPECT_EQ(fPeople, table);
    EXPECT_EQ(10, field);

    unsigned char name[256], name2[256];
    // These start without a value, so GetFieldInfo must fill each one, on success and on failure
    // alike.
    short type, length, n1, n2;
    AttributesBlock attributes;
    EXPECT_EQ(noErr, FourD::GetFieldInfo(fPeople, 10, name, &type, &length, &attributes, &n1, &n2, name2));
    EXPECT_EQ("Arrival", PStr(name));
    EXPECT_EQ(kFieldTime, type);
    EXPECT_EQ(0x0105, int(attributes.fBits));
    EXPECT_EQ(2, n1);
    EXPECT_EQ(1, n2);
    EXPECT_EQ("Owner", PStr(name2));
    EXPECT_EQ(noErr, FourD::GetFieldInfo(fPeople, 1, name, &type, &length, &attributes, &n1, &n2, name2));
    // The length declared for Name. Only the alpha fields in these tables are given one.
    EXPECT_EQ(20, length);

    // Field 12 does not exist. The variables still hold the answers for field 1, so the checks
    // below also prove that old results are cleared.
    EXPECT_NE(noErr, FourD::GetFieldInfo(fPeople, 12, name, &type, &length, &attributes, &n1, &n2, name2));
    EXPECT_EQ(0, name[0]);
    EXPECT_EQ(0, name2[0]);
    // One sum covers the five numbers. The length of 20 left over from field 1, for example, would
    // make it nonzero.
    EXPECT_EQ(0, type + length + n1 + n2 + attributes.fBits);
}

// Writes one field of the current record as FieldData.
short SetLong(short table, short field, short type, SInt32 value) {
    FieldData d{};
    d.fType = type;
    // Both numbers share the union, so the member written has to be the one that belongs to the
    // type.
    if (type == kFieldInteger)
        d.u.fInteger = SInt16(value);
    else
        d.u.fLongint = value;
    return FourD::SetFieldData(table, field, &d);
}

TEST_P(FourDRecordsTest, EveryFieldTypeIsWrittenSavedAndReadBack) {
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    long record = 0;
    EXPECT_EQ(noErr, FourD::RecordNumber(fPeople, &record));
    // Until it is saved a new record has only a placeholder number. UpdateRecord gives it the real
    // one, 0 for the first record of the table.
    EXPECT_EQ(kvh::kNewRecordNumber, record);

    FieldData d{};
    d.fType = kFieldAlpha;
    std::memcpy(d.u.fString, "\x05Ilona", 6);
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 1, &d));
    // The block is reset before each field so that nothing from the previous value, such as a
    // string or a handle, goes along with the next.
    d = FieldData{};
    d.fType = kFieldReal;
    d.u.fReal = DoubleToREAL(1.75);
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 2, &d));
    d = FieldData{};
    d.fType = kFieldText;
    d.u.fHandle = Bytes("long notes");
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 3, &d));
    // SetFieldData does not take over the handle, so the caller releases it after the write.
    FourD::DisposeFieldData(&d);
    d = FieldData{};
    d.fType = kFieldDate;
    d.u.fDate = DateBlock{19, 12, 2026};
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 5, &d));
    d = FieldData{};
    d.fType = kFieldBoolean;
    d.u.fBoolean = 1;
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 6, &d));
    // An Integer field is written as 16 bits, and the negative number checks that its sign
    // survives saving and reading.
    EXPECT_EQ(noErr, SetLong(fPeople, 8, kFieldInteger, -42));
    EXPECT_EQ(noErr, SetLong(fPeople, 9, kFieldLongint, 100000));
    EXPECT_EQ(noErr, SetLong(fPeople, 10, kFieldTime, 3600));
    ASSERT_EQ(noErr, FourD::UpdateRecord(fPeople));
    EXPECT_EQ(noErr, FourD::RecordNumber(fPeople, &record));
    EXPECT_EQ(0, record);

    // Another record goes current; going back reads what was saved.
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    ASSERT_EQ(noErr, FourD::UpdateRecord(fPeople));
    ASSERT_EQ(noErr, FourD::GotoRecord(fPeople, 0, 0, 0));

    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 1, &r));
    EXPECT_EQ(kFieldAlpha, r.fType);
    EXPECT_EQ("Ilona", PStr(r.u.fString));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 2, &r));
    EXPECT_EQ(1.75, REALToDouble(r.u.fReal));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 3, &r));
    EXPECT_EQ("long notes", HandleString(r.u.fHandle));
    // The text read is a handle of the caller's own. Disposing it also clears the pointer, so a
    // second dispose would find nothing to release.
    FourD::DisposeFieldData(&r);
    EXPECT_EQ(nullptr, r.u.fHandle);
    EXPECT_EQ(kFieldText, r.fType) << "the type stays";
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 5, &r));
    EXPECT_EQ(2026, int(r.u.fDate.fYear));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 6, &r));
    EXPECT_EQ(1, r.u.fBoolean);
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 8, &r));
    EXPECT_EQ(-42, int(r.u.fInteger));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 9, &r));
    EXPECT_EQ(100000, int(r.u.fLongint));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 10, &r));
    EXPECT_EQ(kFieldTime, r.fType);
    EXPECT_EQ(3600, int(r.u.fLongint));
}

TEST_P(FourDRecordsTest, FieldsReadAsValuesOfTheirKind) {
    // The table is emptied so that the record added next is number 0, the one GotoRecord asks for.
    People().records.clear();
    People().deleted.clear();
    // The values stand in field order. Photo and Visits get an empty value.
    fHost->State().database.AddRecord(
        fPeople, {kvh::Value::String("Ana"), kvh::Value::Real(2.5), kvh::Value::Text("hi"), kvh::Value(),
                  kvh::Value::Date(1, 2, 2003), kvh::Value::Boolean(true), kvh::Value(),
                  kvh::Value::Longint(-7), kvh::Value::Longint(70000), kvh::Value::Time(61)});
    ASSERT_EQ(noErr, FourD::GotoRecord(fPeople, 0, 0, 0));
    struct Case {
        short field;
        SInt8 kind;
        long longint;
    };
    // The 16-bit field 8 reads as a longint, since values have no smaller integer kind here, and
    // -7 keeps its sign. The subtable, field 7, has no value and gives kind 0 without an error.
    const Case cases[] = {
        {2, kKindReal, 0},     {3, kKindText, 0},        {5, kKindDate, 0},   {6, kKindBoolean, 1},
        {8, kKindLongint, -7}, {9, kKindLongint, 70000}, {10, kKindTime, 61}, {7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ValueBlock v;
        ASSERT_EQ(noErr, FourD::GetFieldData(fPeople, c.field, &v));
        EXPECT_EQ(c.kind, v.fKind);
        if (c.kind == kKindLongint || c.kind == kKindTime) {
            EXPECT_EQ(c.longint, long(v.u.fLongint));
        }
        if (c.kind == kKindBoolean) {
            EXPECT_EQ(1, v.u.fBoolean);
        }
        // Some kinds, such as text, hold a handle of their own, so each value is freed before the
        // next one is read.
        FreeValueBlock(&v);
    }
    ValueBlock v;
    ASSERT_EQ(noErr, FourD::GetFieldData(fPeople, 1, &v));
    EXPECT_EQ(kKindString, v.fKind);
    // The maximum is that of a 255-character string, not the 20 declared for the field.
    EXPECT_EQ(255, int(v.u.fStringVar.fMaxLength));
    EXPECT_EQ("Ana", PStr(v.u.fStringVar.fString));
    ASSERT_EQ(noErr, FourD::GetFieldData(fPeople, 3, &v));
    // A text value carries its length next to the handle, and both have to agree: 2 for "hi".
    EXPECT_EQ(2, int(v.u.fText.fLength));
    EXPECT_EQ("hi", HandleString(v.u.fText.fHandle));
    FreeValueBlock(&v);
}

TEST_P(FourDRecordsTest, AnEmptyTextReadsAsNoValue) {
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 3, &r));
    EXPECT_EQ(kFieldText, r.fType);
    // An empty text is a null handle, not a handle of size 0. Callers have to check for null
    // before using it.
    EXPECT_EQ(nullptr, r.u.fHandle);
    ValueBlock v;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 3, &v));
    EXPECT_EQ(0, v.fKind);
}

TEST_P(FourDRecordsTest, PicturesTravelWithTheHostsTrailer) {
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    // More than 15 bytes, so it is long enough to count as a picture when it is read back.
    const std::string picture(40, '\x11');
    FieldData d{};
    d.fType = kFieldPicture;
    d.u.fHandle = Bytes(picture);
    EXPECT_EQ(noErr, FourD::SetFieldData(fPeople, 4, &d));
    FourD::DisposeFieldData(&d);
    ASSERT_EQ(noErr, FourD::UpdateRecord(fPeople));
    // Record 0, field 4, the latter counted from 0 in the simulator.
    const std::vector<UInt8>& stored = People().records[0][3].picture;
    ASSERT_EQ(46u, stored.size()) << "n + 6 bytes";
    // The six added bytes are zeros at the end: 40 bytes written become 46 stored.
    EXPECT_EQ(std::vector<UInt8>(6, 0), std::vector<UInt8>(stored.end() - 6, stored.end()));

    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 4, &r));
    // Reading takes the trailer off again, so the caller gets its own 40 bytes back.
    EXPECT_EQ(picture, HandleString(r.u.fHandle));
    FourD::DisposeFieldData(&r);
    ValueBlock v;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 4, &v));
    EXPECT_EQ(kKindPicture, v.fKind);
    EXPECT_EQ(40, int(v.u.fPict.fSize));
    // The value holds a handle, not a host picture of version 11: it is released as a handle.
    DisposeHandle(v.u.fPict.fHandle);

    // A host picture of 15 bytes or less is no picture.
    kvh::HostSelection& s = People().selections[1];
    // The current record's buffer is changed directly, because a write through SetFieldData would
    // add the trailer and make the picture longer than 15 bytes.
    s.buffer[3].picture.assign(15, 1);
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 4, &r));
    EXPECT_EQ(nullptr, r.u.fHandle);
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 4, &v));
    EXPECT_EQ(0, v.fKind);
}

TEST_P(FourDRecordsTest, WritesOfTheWrongTypeOrToASubtableAreRefused) {
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    ASSERT_EQ(noErr, SetLong(fPeople, 9, kFieldLongint, 5));
    // The setup above made a write of its own, so the calls are cleared to let the count below
    // cover only the refused ones.
    fHost->ClearCalls();
    // Points is a longint field. The claimed type is compared with the field's own type first, and
    // no number is converted.
    EXPECT_EQ(fieldTypeMismatchErr, SetLong(fPeople, 9, kFieldInteger, 6));
    FieldData d{};
    d.fType = kFieldSubtable;
    EXPECT_EQ(subtableFieldErr, FourD::SetFieldData(fPeople, 7, &d));
    EXPECT_EQ(0, fHost->CountCalls(18, false)) << "nothing is written";
    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 9, &r));
    EXPECT_EQ(5, int(r.u.fLongint));
    // The field does not exist, so the query for its type already fails and that error is passed
    // on.
    EXPECT_NE(noErr, SetLong(fPeople, 12, kFieldLongint, 1)) << "the type query's error";
}

TEST_P(FourDRecordsTest, SelectionsCountFromOneForThePlugInAndFromZeroForTheHost) {
    // Adding records to the database leaves the selection alone. It takes the ALL RECORDS
    // statement below to select them.
    for (int i = 0; i < 3; ++i)
        fHost->State().database.AddRecord(fOther, {kvh::Value::String("r" + std::to_string(i))});
    EXPECT_EQ(noErr, FourD::AllRecords(fOther));
    EXPECT_EQ("ALL RECORDS([Other])", Statements().back());
    long n = 0;
    EXPECT_EQ(noErr, FourD::RecordsInSelection(fOther, &n));
    EXPECT_EQ(3, n);
    EXPECT_EQ(noErr, FourD::SelectedRecordNumber(fOther, &n));
    // After ALL RECORDS the first record is current: position 0 for the host, 1 for the plug-in.
    EXPECT_EQ(1, n);
    // Position 3 goes to the host as 2, which is the record "r2".
    EXPECT_EQ(noErr, FourD::GotoSelectedRecord(fOther, 3, 0, 0));
    EXPECT_EQ(noErr, FourD::SelectedRecordNumber(fOther, &n));
    EXPECT_EQ(3, n);
    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fOther, 1, &r));
    EXPECT_EQ("r2", PStr(r.u.fString));
    // One past the end of the selection. The call after it shows that a failed move does not stop
    // later ones from working.
    EXPECT_NE(noErr, FourD::GotoSelectedRecord(fOther, 4, 0, 0));
    EXPECT_EQ(noErr, FourD::GotoSelectedRecord(fOther, 1, 0, 0)) << "number 1 is the host's 0";
    EXPECT_EQ(noErr, FourD::GetFieldData(fOther, 1, &r));
    EXPECT_EQ("r0", PStr(r.u.fString));
    EXPECT_NE(noErr, FourD::GotoRecord(fOther, 9, 0, 0));
}

TEST_P(FourDRecordsTest, SelectionsAndCurrentRecordsBelongToTheirProcess) {
    fHost->State().database.AddRecord(fOther, {kvh::Value::String("a")});
    EXPECT_EQ(noErr, FourD::AllRecords(fOther));
    // Another process sees the same records but has neither a selection nor a current record, so
    // the counts start from nothing.
    fHost->State().currentProcess = 2;
    long n = 9;
    EXPECT_EQ(noErr, FourD::RecordsInSelection(fOther, &n));
    EXPECT_EQ(0, n);
    EXPECT_EQ(noErr, FourD::RecordNumber(fOther, &n));
    // No current record is reported as -1 and without an error, so callers must check the number
    // as well as the result.
    EXPECT_EQ(-1, n);
    fHost->State().currentProcess = 1;
}

TEST_P(FourDRecordsTest, PackedRecordsCopyTheCurrentRecord) {
    ASSERT_EQ(noErr, FourD::NewRecord(fPeople));
    ASSERT_EQ(noErr, SetLong(fPeople, 9, kFieldLongint, 77));
    char** packed = nullptr;
    ASSERT_EQ(noErr, FourD::GetPackedRecord(fPeople, &packed));
    ASSERT_NE(nullptr, packed);
    // The field is changed after packing, so the 77 that comes back proves that the packed record
    // is a copy and not a view of the current one.
    ASSERT_EQ(noErr, SetLong(fPeople, 9, kFieldLongint, 1));
    EXPECT_EQ(noErr, FourD::SetPackedRecord(fPeople, packed));
    FieldData r;
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 9, &r));
    EXPECT_EQ(77, int(r.u.fLongint));

    // A damaged packed record, or one of another table's layout, changes nothing.
    ASSERT_EQ(noErr, FourD::NewRecord(fOther));
    // Other has one field and the packed record holds ten, so the layouts cannot match.
    EXPECT_EQ(kvh::kHostDamagedRecord, FourD::SetPackedRecord(fOther, packed));
    // One byte less is enough for the host to reject the record for its own table too.
    SetHandleSize(packed, GetHandleSize(packed) - 1);
    EXPECT_EQ(kvh::kHostDamagedRecord, FourD::SetPackedRecord(fPeople, packed));
    EXPECT_EQ(noErr, FourD::GetFieldData(fPeople, 9, &r));
    // The field would read differently if the refused record had been applied in part.
    EXPECT_EQ(77, int(r.u.fLongint));
    DisposeHandle(packed);
}

TEST_P(FourDRecordsTest, RecordStatementsNameTheTable) {
    for (int i = 0; i < 2; ++i)
        fHost->State().database.AddRecord(fOther, {kvh::Value::String("x")});
    long value = -1;
#if defined(KV_TARGET_WIN64)
    // The 64-bit host evaluates nothing: the values stay 0.
    EXPECT_EQ(noErr, FourD::RecordsInFile(fOther, &value));
    EXPECT_EQ(0, value);
#else
    EXPECT_EQ(noErr, FourD::RecordsInFile(fOther, &value));
    EXPECT_EQ(2, value);
    EXPECT_EQ(noErr, FourD::SequenceNumber(fOther, &value));
    // The sequence number is the one the next record will get, so two records give 3.
    EXPECT_EQ(3, value);
    EXPECT_EQ("Sequence number([Other])", Statements().back());
#endif
    // DELETE RECORD works on the current record, so a selection has to be made first. It removes
    // the first of the two records and leaves one.
    EXPECT_EQ(noErr, FourD::AllRecords(fOther));
    EXPECT_EQ(noErr, FourD::DeleteRecord(fOther));
    EXPECT_EQ("DELETE RECORD([Other])", Statements().back());
    EXPECT_EQ(1, fHost->State().database.LiveRecords(fOther));

    value = -1;
    // The statement contains the table's name, so an unknown table fails before anything can be
    // evaluated, and the value is set to 0.
    EXPECT_EQ(kvh::kHostNoSuchTable, FourD::SequenceNumber(5, &value)) << "the table name's error";
    EXPECT_EQ(0, value);
    // Command 58 is the one DeleteRecord looks up. With an empty name no statement can be built,
    // and the call answers -1.
    fHost->State().commandNames[58] = "";
    EXPECT_EQ(-1, FourD::DeleteRecord(fOther)) << "a command without a name";
}

TEST_P(FourDRecordsTest, DetokenizedTextComesBackInAHandleOfItsOwn) {
    Handle statement = Bytes("Current user");
    char** tokens = nullptr;
    // The tokens come in a new handle while the statement's handle stays with the caller, so the
    // test disposes both at the end.
    ASSERT_EQ(noErr, FourD::TokenizeProc(statement, &tokens));
    char** text = nullptr;
#if defined(KV_TARGET_WIN64)
    // The 64-bit host detokenizes nothing: the text out stays as the caller left it.
    EXPECT_EQ(noErr, FourD::DetokenizeProc(long(intptr_t(tokens)), &text));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0, fHost->CountCalls(116, false));
#else
    EXPECT_EQ(noErr, FourD::DetokenizeProc(long(intptr_t(tokens)), &text));
    EXPECT_EQ("Current user", HandleString(text));
    // The statement's handle is valid but holds plain text, so the host must look at the contents
    // and not just at the pointer.
    EXPECT_NE(noErr, FourD::DetokenizeProc(long(intptr_t(statement)), &text)) << "not a token handle";
    DisposeHandle(text);
#endif
    DisposeHandle(tokens);
    DisposeHandle(statement);
}

TEST_P(FourDRecordsTest, AlertTextStaysOneStringLiteral) {
    // The statement is built from the host's name for command 41, so the simulator has to know
    // that name first.
    fHost->State().commandNames[41] = "ALERT";
    // The text holds 14 characters, the 0x0e in front. It contains quotes, a closing parenthesis
    // and a backslash, the characters that could end the literal or the call early.
    unsigned char text[] = "\x0e"
                           "say \"hi\") \\ ok";
    EXPECT_EQ(noErr, FourD::Alert(text));
    ASSERT_FALSE(Statements().empty());
    // Each quote and backslash gets a backslash in front. Without that, the quote before "hi"
    // would close the string and the rest would be read as code.
    EXPECT_EQ("ALERT(\"say \\\"hi\\\") \\\\ ok\")", Statements().back());
}

} // namespace
