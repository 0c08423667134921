// User data of movies, tracks and media, and standalone lists: items by type and index (from 1), raw or
// as text lists with one text per language. A text longer than its 16-bit length field is refused rather
// than cut.
#include <algorithm>
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "quicktime/QTInternal.h"
#include "quicktime/format/UserDataAtom.h"

using namespace tb::qt;
using tb::qtf::Bytes;
using tb::qtf::UserDataItem;
using tb::qtf::UserDataText;

namespace {

// The index-th item of a type (1-based; index 0 reads as 1), or null.
UserDataItem* Nth(UserDataObject& u, OSType type, long index) {
    // Index 0 and index 1 both name the first item. A negative index matches nothing, because the
    // count below starts at 1, so the result is null.
    if (index == 0) index = 1;
    long seen = 0;
    // The count goes up only on items of the wanted type, since the type test comes first. With
    // types A, B, A, index 2 of A counts 1 at the first item, passes over B and returns the third.
    // The pointer holds only until an item is added to or removed from the list.
    for (auto& item : u.items)
        if (item.type == type && ++seen == index) return &item;
    return nullptr;
}

// The same search as Nth, for callers that may erase what they find; end() takes the place of null
// and must be tested before use.
std::vector<UserDataItem>::iterator NthIterator(UserDataObject& u, OSType type, long index) {
    if (index == 0) index = 1;
    long seen = 0;
    for (auto it = u.items.begin(); it != u.items.end(); ++it)
        if (it->type == type && ++seen == index) return it;
    return u.items.end();
}

// Makes the handle exactly as long as the data, then fills it. Resizing can move the block, so the
// handle is dereferenced only after it. If the resize fails nothing is copied and the memory error
// is returned.
OSErr CopyToHandle(const uint8_t* data, size_t size, Handle h) {
    SetHandleSize(h, Size(size));
    if (MemError() != noErr) return MemError();
    if (size) BlockMoveData(data, *h, Size(size));
    return noErr;
}

// Takes a copy of the handle's bytes, so the list never refers to the caller's handle. An empty
// handle is valid and gives no bytes; a null or invalid one gives false and leaves `out` as it
// was.
bool HandleBytes(Handle h, Bytes& out) {
    if (!h || !IsHandleValid(h)) return false;
    const Size n = GetHandleSize(h);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
    out.assign(p, p + n);
    return true;
}

} // namespace

// Declares `u` in the calling function, whose parameter must be named theUserData. `value` is
// evaluated only after the lookup has failed, so GetMoviesError() there reads the error as it
// stands after that lookup.
#define UD_OR_RETURN(value)                                                                                  \
    UserDataObject* u = FindUserData(theUserData);                                                           \
    if (!u) return value

// The list returned is a member of the movie object, so it lives no longer than the movie. It is
// not in the standalone set, and DisposeUserData therefore refuses it; the track and media calls
// below work the same way.
UserData GetMovieUserData(Movie theMovie) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    SetError(noErr);
    return ToUserData(&m->userData);
}

UserData GetTrackUserData(Track theTrack) {
    TrackObject* t = FindTrack(theTrack);
    if (!t) return nullptr;
    SetError(noErr);
    return ToUserData(&t->userData);
}

UserData GetMediaUserData(Media theMedia) {
    MediaObject* md = FindMedia(theMedia);
    if (!md) return nullptr;
    SetError(noErr);
    return ToUserData(&md->userData);
}

OSErr NewUserData(UserData* theUserData) {
    if (!theUserData) return Fail<OSErr>(paramErr, paramErr);
    auto* u = new UserDataObject();
    // A new list goes into two places: the registry of user data, and the set that marks it as one
    // the caller may dispose of.
    Register(State().userData, u);
    State().standaloneUserData.insert(u);
    *theUserData = ToUserData(u);
    SetError(noErr);
    return noErr;
}

OSErr DisposeUserData(UserData theUserData) {
    UD_OR_RETURN(GetMoviesError());
    // Only lists made by NewUserData belong to the caller.
    if (!State().standaloneUserData.count(u)) return Fail<OSErr>(paramErr, paramErr);
    // The list leaves the set and the registry before it is deleted, so neither is left holding a
    // pointer to freed memory.
    State().standaloneUserData.erase(u);
    Unregister(State().userData, u);
    delete u;
    SetError(noErr);
    return noErr;
}

OSErr NewUserDataFromHandle(Handle h, UserData* theUserData) {
    // Cleared first, so a failure below leaves the caller with null and not a stale list.
    if (theUserData) *theUserData = nullptr;
    Bytes bytes;
    if (!theUserData || !HandleBytes(h, bytes)) return Fail<OSErr>(paramErr, paramErr);
    // The bytes are parsed before any list is made, so malformed data leaves nothing to dispose
    // of.
    tb::qtf::UserDataList items;
    if (!tb::qtf::UnflattenUserData(bytes.data(), bytes.size(), items))
        return Fail<OSErr>(invalidMovie, invalidMovie);
    const OSErr err = NewUserData(theUserData);
    if (err != noErr) return err;
    FindUserData(*theUserData)->items = std::move(items);
    SetError(noErr);
    return noErr;
}

OSErr PutUserDataIntoHandle(UserData theUserData, Handle h) {
    UD_OR_RETURN(GetMoviesError());
    if (!h || !IsHandleValid(h)) return Fail<OSErr>(paramErr, paramErr);
    // Flattens into a buffer of its own first; the caller's handle is resized only once the whole
    // result exists.
    const Bytes flat = tb::qtf::FlattenUserData(u->items);
    const OSErr err = CopyToHandle(flat.data(), flat.size(), h);
    SetError(err);
    return err;
}

// Gives 0 both when the list cannot be found and when it has no item of the type; only the second
// case sets the error to noErr.
short CountUserDataType(UserData theUserData, OSType udType) {
    UD_OR_RETURN(0);
    SetError(noErr);
    return short(std::count_if(u->items.begin(), u->items.end(),
                               [udType](const UserDataItem& i) { return i.type == udType; }));
}

long GetNextUserDataType(UserData theUserData, OSType udType) {
    UD_OR_RETURN(0);
    // Types in the order of their first item; 0 starts the walk and ends it.
    std::vector<OSType> types;
    // Keeps each type once. Items of types A, B, A, C give A, B, C, so the walk goes A, B, C, 0;
    // with the second A kept, the search for A would still find the first one and C would be
    // harder to reach in order.
    for (const auto& item : u->items)
        if (std::find(types.begin(), types.end(), item.type) == types.end()) types.push_back(item.type);
    SetError(noErr);
    if (udType == 0) return types.empty() ? 0 : long(types.front());
    // The types are gathered anew on each call, so the list may change between calls. If the last
    // item of udType has been removed meanwhile, the type is no longer found and the walk ends
    // with 0.
    const auto it = std::find(types.begin(), types.end(), udType);
    if (it == types.end() || it + 1 == types.end()) return 0;
    return long(*(it + 1));
}

OSErr GetUserData(UserData theUserData, Handle data, OSType udType, long index) {
    UD_OR_RETURN(GetMoviesError());
    const UserDataItem* item = Nth(*u, udType, index);
    if (!item || index < 0) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    // A null handle only asks whether the item exists. Otherwise the handle is resized to the
    // item, whatever its length was.
    if (data) {
        if (!IsHandleValid(data)) return Fail<OSErr>(paramErr, paramErr);
        const OSErr err = CopyToHandle(item->data.data(), item->data.size(), data);
        if (err != noErr) return Fail<OSErr>(err, err);
    }
    SetError(noErr);
    return noErr;
}

OSErr GetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index) {
    UD_OR_RETURN(GetMoviesError());
    const UserDataItem* item = Nth(*u, udType, index);
    if (!item || index < 0) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    // The item must fill the caller's buffer exactly.
    if (size < 0 || size_t(size) != item->data.size() || (!data && size > 0))
        return Fail<OSErr>(paramErr, paramErr);
    // An empty item with size 0 succeeds even with a null buffer, and the copy is then skipped.
    if (size) std::memcpy(data, item->data.data(), size_t(size));
    SetError(noErr);
    return noErr;
}

OSErr SetUserDataItem(UserData theUserData, void* data, long size, OSType udType, long index) {
    UD_OR_RETURN(GetMoviesError());
    if (size < 0 || (!data && size > 0)) return Fail<OSErr>(paramErr, paramErr);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // An existing item has its bytes replaced and keeps its place, so the indexes of the others do
    // not change.
    if (UserDataItem* item = Nth(*u, udType, index)) {
        item->data.assign(p, p + size);
    } else if (index <= 1) {
        // With no item of the type yet, index 0 or 1 creates the first. With two items present,
        // index 3 is refused; AddUserData is the call that appends further ones.
        u->items.push_back({udType, Bytes(p, p + size)});
    } else {
        return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    }
    SetError(noErr);
    return noErr;
}

OSErr AddUserData(UserData theUserData, Handle data, OSType udType) {
    UD_OR_RETURN(GetMoviesError());
    Bytes bytes;
    if (!HandleBytes(data, bytes)) return Fail<OSErr>(paramErr, paramErr);
    // Goes to the end of the list and so takes the highest index of its type.
    u->items.push_back({udType, std::move(bytes)});
    SetError(noErr);
    return noErr;
}

OSErr RemoveUserData(UserData theUserData, OSType udType, long index) {
    UD_OR_RETURN(GetMoviesError());
    const auto it = NthIterator(*u, udType, index);
    if (it == u->items.end() || index < 0) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    // Later items of the same type move down by one, so a caller removing all of them should keep
    // removing index 1 rather than count upwards.
    u->items.erase(it);
    SetError(noErr);
    return noErr;
}

OSErr GetUserDataText(UserData theUserData, Handle data, OSType udType, long index, short itlRegionTag) {
    UD_OR_RETURN(GetMoviesError());
    const UserDataItem* item = Nth(*u, udType, index);
    if (!item || index < 0) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    std::vector<UserDataText> texts;
    tb::qtf::ParseTextList(item->data, texts); // the texts before any damage still count
    // Languages are compared as unsigned 16-bit values: a tag of -1 matches a stored 65535.
    // Without the cast the negative tag would be widened and never match.
    for (const auto& t : texts)
        if (t.language == uint16_t(itlRegionTag)) {
            if (data) {
                if (!IsHandleValid(data)) return Fail<OSErr>(paramErr, paramErr);
                const OSErr err = CopyToHandle(t.text.data(), t.text.size(), data);
                if (err != noErr) return Fail<OSErr>(err, err);
            }
            SetError(noErr);
            return noErr;
        }
    return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
}

OSErr AddUserDataText(UserData theUserData, Handle data, OSType udType, long index, short itlRegionTag) {
    UD_OR_RETURN(GetMoviesError());
    Bytes text;
    if (!HandleBytes(data, text)) return Fail<OSErr>(paramErr, paramErr);
    // 65535 bytes is the longest text accepted.
    if (text.size() > 0xFFFF) return Fail<OSErr>(paramErr, paramErr);
    UserDataItem* item = Nth(*u, udType, index);
    std::vector<UserDataText> texts;
    // A damaged list is refused here, though GetUserDataText reads what it can of one: the item is
    // rewritten from the parsed texts below, and whatever could not be parsed would be lost.
    if (item && !tb::qtf::ParseTextList(item->data, texts)) return Fail<OSErr>(paramErr, paramErr);
    if (!item) {
        // Added only after the checks above, so a refused call leaves no empty item behind. The
        // pointer is taken after the insertion, which may move the items.
        u->items.push_back({udType, {}});
        item = &u->items.back();
    }
    // One text per language: a text in a language the item has replaces it.
    auto same = std::find_if(texts.begin(), texts.end(), [itlRegionTag](const UserDataText& t) {
        return t.language == uint16_t(itlRegionTag);
    });
    if (same != texts.end())
        same->text = std::move(text);
    else
        texts.push_back({uint16_t(itlRegionTag), std::move(text)});
    // The whole item is rebuilt from the texts, with a replaced text in its old position and a new
    // language last.
    item->data = tb::qtf::FormatTextList(texts);
    SetError(noErr);
    return noErr;
}

OSErr RemoveUserDataText(UserData theUserData, OSType udType, long index, short itlRegionTag) {
    UD_OR_RETURN(GetMoviesError());
    const auto it = NthIterator(*u, udType, index);
    if (it == u->items.end() || index < 0) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    std::vector<UserDataText> texts;
    // As in AddUserDataText, a list that does not parse in full is left untouched, but here the
    // error is that of a missing item.
    if (!tb::qtf::ParseTextList(it->data, texts))
        return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    const auto text = std::find_if(texts.begin(), texts.end(), [itlRegionTag](const UserDataText& t) {
        return t.language == uint16_t(itlRegionTag);
    });
    // Must come before the erase, which is not defined for end().
    if (text == texts.end()) return Fail<OSErr>(userDataItemNotFound, userDataItemNotFound);
    texts.erase(text);
    // An item without texts goes with its last one.
    if (texts.empty())
        u->items.erase(it);
    else
        it->data = tb::qtf::FormatTextList(texts);
    SetError(noErr);
    return noErr;
}
