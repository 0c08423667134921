// The host's dialogs: the plug-in's forms run by the host. FourDDialog is the host's opaque dialog
// reference; each operation is a thin wrapper of one host dialog call, with the object or variable
// named by a NUL-terminated string. The 64-bit build has its own wrappers over the version-11 entry,
// without the operations marked below (it has no plug-in area either).
#pragma once

#include "MacTypes.h"
#include "QuickDraw.h"
#include "framework/HostTypes.h"

// Gives plug-in code a typed interface to a form that the host runs: create a dialog, exchange
// values with its variables and arrays, adjust its objects, run modal passes and close it. Nothing
// is stored on this side, so each call identifies its target by the dialog pointer and usually a
// name. Overloads pick the conversion from the argument's type, which makes the signedness of
// character pointers significant.
class CXArea;
class CXAreaManager;

// The filter the host calls during a modal pass: dialog, event, object name, two flag bytes.
typedef void (*FourDDialogFilterProc)(void* dialog, EventRecord* event, unsigned char* object,
                                      unsigned char b1, unsigned char b2);

// The class has no data members or virtual functions; a pointer to it is only a reference to pass
// back to the host. Do not delete it or read through it.
class FourDDialog {
public:
    // Life cycle, pages and context.
    static FourDDialog* CreateFourDDialogContext();
    // Form name and title are unsigned char strings, which carry a length byte, unlike the plain
    // char object names used elsewhere in the class. The context parameter has the type that
    // CreateFourDDialogContext returns.
    static FourDDialog* CreateFourDDialog(const unsigned char* formName, const unsigned char* title,
                                          short kind, long option, unsigned char flag, Rect* rect,
                                          FourDDialog* context);
    void Close();
    // The outcome comes back through the done and cancelled bytes, not as a return value, so the
    // caller supplies storage for both.
    void ModalDialog(FourDDialogFilterProc filter, char* lastObject, unsigned char* done,
                     unsigned char* cancelled);
    void Cancel();
    void Validate();
    long SwitchTo4DContext();
    void SwitchToDlogContext(void* context);
    void BeginUpdateVars();
    void EndUpdateVars();
    long CurrentPage();
    void GotoPage(long page);
#if !defined(KV_TARGET_WIN64)
    // Code shared with the 64-bit build must put calls to these two under the same condition, or
    // it will not compile there.
    void GetLastObject(char* buffer);
    void GotoVariable(const char* name);
#endif
    void Redraw(const char* name);

    // Variables.
    short GetVar(const char* name, ValueBlock* value);
    short SetVar(const char* name, ValueBlock* value);
    // The typed getters return the value itself and have no error result; use GetVar when the
    // caller needs a status.
    long GetLongVar(const char* name);
    void SetLongVar(const char* name, long value);
    double GetNativeRealVar(const char* name);
    void SetNativeRealVar(const char* name, double value);
    // No buffer size is passed. A length-prefixed string can take 256 bytes, its length byte plus
    // 255 characters.
    void GetStringVar(const char* name, unsigned char* string);
    void SetStringVar(const char* name, const unsigned char* string);
    // The char overload takes a format, so text that may contain a percent sign belongs in an
    // argument, not in the format itself.
    void SetStringVar(const char* name, const char* format, ...);
    void SetStringVar(const char* name, short id, short index);
    Handle GetTextVar(const char* name);
    void SetTextVar(const char* name, Handle text);
    // Signedness selects the string form. Casting "Hello" to unsigned char would choose this
    // overload, and the letter H, 72, would be taken as the length.
    void SetTextVar(const char* name, const unsigned char* text);
    void SetTextVar(const char* name, const char* text);
#if !defined(KV_TARGET_WIN64)
    PicHandle GetPictureVar(const char* name);
    void SetPictureVar(const char* name, PicHandle picture);
#endif
    void GetDateVar(const char* name, DateBlock* date);
    void SetDateVar(const char* name, DateBlock* date);
    long GetTimeVar(const char* name);
    // Times are plain seconds: 1:30:00 is 5400.
    void SetTimeVar(const char* name, long seconds);
    void SetNumVarMinMax(const char* name, double min, double max);
#if !defined(KV_TARGET_WIN64)
    bool GetBooleanVar(const char* name);
    void SetBooleanVar(const char* name, bool value);
#endif

    // Arrays.
    void NewArrayLong(const char* name);
    void NewArrayReal(const char* name);
    void NewArrayString(const char* name);
    void NewArrayText(const char* name);
    void NewArrayPicture(const char* name);
    // A plain int as the value is ambiguous between the long and double overloads, so write 5L or
    // 5.0, not 5.
    void SetArrayElement(const char* name, long index, long value);
    void SetArrayElement(const char* name, long index, double value);
    void SetArrayElement(const char* name, long index, const unsigned char* string);
    void SetArrayElement(const char* name, long index, const char* string);
#if !defined(KV_TARGET_WIN64)
    void SetArrayElement(const char* name, long index, Handle text);
    void SetArrayElement(const char* name, long index, PicHandle picture);
#endif
    // The pointer type must match the overload exactly; the address of an int or a short does not
    // compile.
    void GetArrayElement(const char* name, long index, long* value);
    void GetArrayElement(const char* name, long index, double* value);
    void GetArrayElement(const char* name, long index, unsigned char* string);
    // As with the length-prefixed form, the buffer's size is not passed, so the caller must
    // provide enough room.
    void GetArrayElement(const char* name, long index, char* string);
#if !defined(KV_TARGET_WIN64)
    void GetArrayElement(const char* name, long index, Handle* text);
    void GetArrayElement(const char* name, long index, PicHandle* picture);
#endif
    long GetArraySize(const char* name);
    void DeleteArrayElements(const char* name, long start, long count);
    void LoadTextArrayFromResource(const char* name, short id);
    void LoadTextArrayFromTableNames(const char* name, bool flag);
    void LoadTextArrayFromFieldNames(const char* name, short table, bool flag);
#if !defined(KV_TARGET_WIN64)
    void LoadTextArrayFromTTR(const char* name, Handle handle, short value);
#endif
    void LoadLongArrayFromResource(const char* name, short id);
    void LoadStringArrayFromResource(const char* name, short id);
    void LoadLongAndStringArraysFromKVPLResource(const char* longArray, const char* stringArray, short id);
    // The long and double overloads make a plain int argument ambiguous here too.
    long FindInArray(const char* name, long value);
    long FindInArray(const char* name, double value);
#if !defined(KV_TARGET_WIN64)
    // The 64-bit build can search by number only; a string argument has no overload to convert to
    // there.
    long FindInArray(const char* name, const unsigned char* string);
    long FindInArray(const char* name, Handle text);
#endif

    // Form objects.
    void SetVarEnabled(const char* name, bool on);
    void SetEditable(const char* name, bool on);
    void SetVarVisible(const char* name, bool on);
    void SetObjVisible(const char* name, bool on);
    void SetThreeStateCheckBox(const char* name, bool on);
#if !defined(KV_TARGET_WIN64)
    void SetEntryFilter(const char* name, const unsigned char* filter);
    void SetEntryFormat(const char* name, const unsigned char* format);
#endif
    void SetVarTitle(const char* name, const unsigned char* title);
    void SetVarTitle(const char* name, const char* title);
    void SetVarTitle(const char* name, short id, short index);
#if !defined(KV_TARGET_WIN64)
    void SetObjTitle(const char* name, const unsigned char* title);
    void SetObjTitle(const char* name, const char* title);
    void SetObjTitle(const char* name, short id, short index);
    void UpdateObjTitle(const char* name);
#endif
    void GetRect(const char* name, Rect* rect);
#if !defined(KV_TARGET_WIN64)
    void SetAreaHandler(const char* name, void* handler, void* data);
    void NewTableFieldHList(const char* name, short table, short b1, unsigned char b2, unsigned char b3,
                            unsigned char b4, long b5);
    void SetTableFieldInHList(const char* name, short table, short field, bool flag);
    void GetTableFieldFromHList(const char* name, short* table, short* field, bool flag);
#endif
    void ClearHList(const char* name);
#if !defined(KV_TARGET_WIN64)
    void GetDragInfo(char* sourceName, Point* sourcePoint, char* targetName, Point* targetPoint);

    // A plug-in area of the manager's kind in the form object of that name, or null.
    CXArea* SetupPluginArea(const char* name, CXAreaManager* manager, short table);
#endif

private:
    // Rules out local dialogs and plain new, so pointers come from the static creation functions.
    FourDDialog() = delete;
};

// The modal filter has no parameter for caller data, but it does receive the dialog, so state
// attached here can be fetched inside it with FourDDialog_GetUserData.
void FourDDialog_SetUserData(FourDDialog* dialog, void* data);
void* FourDDialog_GetUserData(FourDDialog* dialog);

#if !defined(KV_TARGET_WIN64)
// The host's handler of a plug-in area inside a dialog.
void FourDDialogAreaHandler(long* data, unsigned char* name, Rect* rect, EventRecord* event);
#endif

// Object names travel in the block's 82-byte string field: longer names are cut.
constexpr long kDialogObjectNameMax = 81;
