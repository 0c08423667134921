// CFourDBaseVar and its subclasses: typed access to one named 4D process or interprocess variable,
// each object declaring its variable in the host before a read or write when the variable does not
// hold the object's kind yet.
#pragma once

#include "framework/HostTypes.h"

class CArray;
class CTextBlock;

// Holds the name, kind and scope of a variable, not its value: each get or set goes to the host
// again. SetValue and GetValue call the virtual Declare first, which lets the array classes change
// when and how a variable is declared.
class CFourDBaseVar {
public:
    CFourDBaseVar(const char* name, short kind);
    // For a name without an interprocess prefix; the scope comes from the last argument.
    CFourDBaseVar(const char* name, short kind, unsigned char interprocess);

    virtual void Declare();
    // The declaration statement, or an empty string when the kind has none.
    virtual void GetDeclaration(char* statement);

    // The kind the host reports now, without declaring anything; 0 when the variable cannot be
    // read.
    short DefinedType();
    short SetValue(ValueBlock* value, unsigned char flag);
    short GetValue(ValueBlock* value);

    // A Pascal string: a length byte of at most 31, the name without its prefix, then zeros.
    unsigned char fName[32];
    // The kind the variable should have, compared with DefinedType before a declaration is run.
    short fKind;
    // Nonzero selects the interprocess calls of the host instead of the process ones.
    unsigned char fInterprocess;

protected:
    void RunDeclaration();
    // Reads the variable; false unless the read succeeds with a value of `kind`.
    bool Read(ValueBlock* value, short kind);
};

// Nil has a different form in compiled and interpreted mode, so test and set it through IsNil and
// SetNil and not through the raw value.
class CFourDPointerVar : public CFourDBaseVar {
public:
    explicit CFourDPointerVar(const char* name);
    CFourDPointerVar(const char* name, unsigned char interprocess);
    short GetPointerValue(ValueBlock* value);
    short SetPointerValue(ValueBlock* value);
    short SetPointerToVariable(const char* name);
    bool IsNil();
    void SetNil();
};

class CFourDLongVar : public CFourDBaseVar {
public:
    explicit CFourDLongVar(const char* name);
    CFourDLongVar(const char* name, unsigned char interprocess);
    long GetLongValue();
    short SetLongValue(long value);
};

// Getters hand out copies and setters store a copy, so the caller keeps ownership of what it
// passes in and must dispose a handle it receives.
class CFourDTextVar : public CFourDBaseVar {
public:
    explicit CFourDTextVar(const char* name);
    CFourDTextVar(const char* name, unsigned char interprocess);
    long GetTextLength();
    void GetTextValue(char*** handle);
    void GetTextValue(char* text);
    void GetTextValue(CTextBlock* text);
    short SetTextValue(char** handle);
    short SetTextValue(const char* text);
    short SetTextValue(CTextBlock* text);

private:
    // Stores a copy of `bytes`, cut at CTextBlock::kMaxLength. The source must not move during the
    // call, since memory is allocated before it is read.
    short SetTextBytes(const char* bytes, long length);
};

// Copies in both directions like the text class, but without a length limit of its own.
class CFourDBlobVar : public CFourDBaseVar {
public:
    explicit CFourDBlobVar(const char* name);
    CFourDBlobVar(const char* name, unsigned char interprocess);
    long GetBlobSize();
    void GetBlobValue(char*** handle);
    short SetBlobValue(char** handle);
};

class CFourDBooleanVar : public CFourDBaseVar {
public:
    explicit CFourDBooleanVar(const char* name);
    CFourDBooleanVar(const char* name, unsigned char interprocess);
    unsigned char GetBooleanValue();
    short SetBooleanValue(unsigned char value);
};

class CFourDRealVar : public CFourDBaseVar {
public:
    explicit CFourDRealVar(const char* name);
    CFourDRealVar(const char* name, unsigned char interprocess);
    double GetRealValue();
    short SetRealValue(double value);
};

// Values are Pascal strings of up to 255 characters, declared with that maximum length.
class CFourDStringVar : public CFourDBaseVar {
public:
    explicit CFourDStringVar(const char* name);
    CFourDStringVar(const char* name, unsigned char interprocess);
    void GetDeclaration(char* statement) override;
    void GetStringValue(unsigned char* text);
    short SetStringValue(const unsigned char* text);
};

// Each call reads the array, works on it through a CArray and, for a setter, writes it back. Two
// element calls in a row are two separate round trips to the host.
class CFourDBaseArrayVar : public CFourDBaseVar {
public:
    CFourDBaseArrayVar(const char* name, short elementKind);
    CFourDBaseArrayVar(const char* name, short elementKind, unsigned char interprocess);
    static short ElementTypeToVarType(short elementKind);

    void Declare() override;
    void GetDeclaration(char* statement) override;

    long GetNumElements();
    short SetNumElements(long count);
    long GetCurrentIndex();
    short SetCurrentIndex(long index);

    // The kind of one element, which selects the declaring command; fKind is the kind of the whole
    // array.
    short fElementKind;

protected:
    // Runs `use` on the variable's array (read as the host keeps it) when its kind is `kind`, and
    // writes it back when `write` is true and `use` answered 0. Answers -50 for another kind.
    template <class Use> short WithArray(short kind, bool write, Use use);
    // Filled in with command name, prefix and variable name, so an override must keep three %s in
    // that order. The 0 declares an empty array.
    virtual const char* DeclarationFormat() const { return "%s(%s%s;0)"; }
};

class CFourDRealArrayVar : public CFourDBaseArrayVar {
public:
    explicit CFourDRealArrayVar(const char* name);
    CFourDRealArrayVar(const char* name, unsigned char interprocess);
    double GetRealElementValue(long index);
    short SetRealElementValue(long index, double value);
};

class CFourDLongArrayVar : public CFourDBaseArrayVar {
public:
    explicit CFourDLongArrayVar(const char* name);
    CFourDLongArrayVar(const char* name, unsigned char interprocess);
    long GetLongElementValue(long index);
    short SetLongElementValue(long index, long value);
};

// Index 0 is a valid element. Reading outside the array gives an empty result, and setting there
// changes nothing.
class CFourDTextArrayVar : public CFourDBaseArrayVar {
public:
    explicit CFourDTextArrayVar(const char* name);
    CFourDTextArrayVar(const char* name, unsigned char interprocess);
    long GetTextElementLength(long index);
    void GetTextElementValue(long index, char*** handle);
    void GetTextElementValue(long index, char* text);
    short SetTextElementValue(long index, char** handle);
    short SetTextElementValue(long index, char* text);
};

// The inherited element count and current index apply to rows. A new array has no rows, so set the
// rows before the columns.
class CFourDBase2DArrayVar : public CFourDBaseArrayVar {
public:
    CFourDBase2DArrayVar(const char* name, short elementKind);
    CFourDBase2DArrayVar(const char* name, short elementKind, unsigned char interprocess);
    long GetNumRows();
    short SetNumRows(long count);
    long GetNumColumns(long row);
    short SetNumColumns(long row, long count);

protected:
    // The second 0 is the column count, which makes the same command declare two dimensions.
    const char* DeclarationFormat() const override { return "%s(%s%s;0;0)"; }
};

class CFourDLong2DArrayVar : public CFourDBase2DArrayVar {
public:
    explicit CFourDLong2DArrayVar(const char* name);
    CFourDLong2DArrayVar(const char* name, unsigned char interprocess);
    long GetLongElementValue(long row, long column);
    short SetLongElementValue(long row, long column, long value);
};

// The element type is checked on each access: on an array of another type the getters give 0 or an
// empty result and the setters answer -50.
class CFourDText2DArrayVar : public CFourDBase2DArrayVar {
public:
    explicit CFourDText2DArrayVar(const char* name);
    CFourDText2DArrayVar(const char* name, unsigned char interprocess);
    long GetTextElementLength(long row, long column);
    void GetTextElementValue(long row, long column, char*** handle);
    void GetTextElementValue(long row, long column, char* text);
    short SetTextElementValue(long row, long column, char** handle);
    short SetTextElementValue(long row, long column, char* text);
};
