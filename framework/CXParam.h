// Typed views of the host's command parameters and result slot. Thin views over host memory: they
// own nothing, allocate nothing and check nothing (each glue reads exactly what its entry declares).
#pragma once

#include "framework/HostTypes.h"

class CTextBlock;
class CArray;
struct Picture;
typedef Picture** PicHandle;

class CXParam {
public:
    void* fData; // the host's storage of this parameter

    short* GetShortPtr() { return static_cast<short*>(fData); }
    long* GetLongPtr() { return static_cast<long*>(fData); }
    unsigned char* GetBooleanPtr() { return static_cast<unsigned char*>(fData); }
    REAL_U* GetREALPtr() { return static_cast<REAL_U*>(fData); }
    double* GetNativeRealPtr() { return static_cast<double*>(fData); }
    EventRecord* GetEventPtr() { return static_cast<EventRecord*>(fData); }
    Rect* GetRectPtr() { return static_cast<Rect*>(fData); }
    DateBlock* GetDate4DPtr() { return static_cast<DateBlock*>(fData); }
    TextBlock* GetTextBlockPtr() { return static_cast<TextBlock*>(fData); }
    CTextBlock* GetCTextBlockPtr() { return static_cast<CTextBlock*>(fData); }
    PicHandle* GetPicHandlePtr() { return static_cast<PicHandle*>(fData); }
    Handle* GetHandlePtr() { return static_cast<Handle*>(fData); }
    ValueBlock* GetVarRecPtr() { return static_cast<ValueBlock*>(fData); }
    unsigned char* GetStringPtr() { return static_cast<unsigned char*>(fData); }
    CArray* GetArrayPtr() { return static_cast<CArray*>(fData); }

    short GetShort();
    long GetLong();
    unsigned char GetBoolean();
    double GetNativeReal();
    void GetREAL(REAL_U* value);
    void GetEvent(EventRecord* event);
    void GetRect(Rect& rect);
    void GetDate4D(DateBlock& date);
    PicHandle GetPicHandle();
    Handle GetHandle();
    void GetVarRec(ValueBlock& value);
    void GetString(unsigned char* string);
    void* GetPointerPtr();

    void SetShort(short value);
    void SetLong(long value);
    void SetBoolean(unsigned char value);
    void SetNativeReal(double value);
    void SetDate4D(const DateBlock* date);
    void SetString(const unsigned char* string);
};

// The host passes the parameters as a contiguous array of pointers: parameter i is element i.
static_assert(sizeof(CXParam) == sizeof(void*), "a parameter is one pointer");

class CXResult {
public:
    void* fSlot; // the result slot: a value, or the address of the value's storage

    void SetShort(short value);
    void SetLong(long value);
    void SetBoolean(unsigned char value);
    void SetPicHandle(PicHandle picture);
    void SetExtended(const REAL_U* value);
    void SetDate4D(const DateBlock* date);
    void SetString(const unsigned char* string);
    unsigned char* GetStringPtr();
    CTextBlock* GetCTextBlockPtr();
};

static_assert(sizeof(CXResult) == sizeof(void*), "the result slot is pointer-sized");
