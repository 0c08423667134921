// CFourDVar: one named 4D process or interprocess variable, read and written with value conversion,
// and declared in the host by running its declaration command when the database is interpreted.
#pragma once

#include "framework/HostTypes.h"

class CArray;

class CFourDVar {
public:
    CFourDVar(const char* name, short kind);
    CFourDVar(const char* name, short kind, unsigned char interprocess);

    void Init();

    short SetValue(ValueBlock* value);
    short SetValue(double value);
    short SetValue(unsigned char value);
    short SetValue(TextBlock* value);
    short SetValue(long value);
    short GetValue(ValueBlock* value);
    short GetValue(double* value);
    short GetValue(unsigned char* value);
    short GetValue(TextBlock* value);
    short GetValue(long* value);
    short GetOriginalArray(CArray* array);

    // The first field: the object stands for its name where the host operations take one.
    unsigned char fName[32];
    short fKind;
    unsigned char fInterprocess;
    unsigned char fDeclared;

private:
    void SetName(const char* name);
    template <class Convert> short SetConverted(Convert convert);
    template <class Convert> short GetConverted(Convert convert);
};
