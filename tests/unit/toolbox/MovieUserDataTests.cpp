// User data of movies and tracks: text items with one text per language, raw items of any type, the
// 'ctyp' item, the walk over types, adding and removing, and flattening a list into a handle.
#include "tests/unit/toolbox/MovieTestSupport.h"

#include <vector>

using namespace movietest;

namespace {

// Reads, adds and removes the user data of movies and tracks, using both an annotated fixture file
// and empty new movies. Items are found by type and by an index that starts at 1 within the type;
// a text item also holds one text per language under that index. Data goes in and out through
// handles that the test makes and disposes of, while a list got from a movie or track belongs to
// it and is used before the movie is disposed of.
const OSType kName = TextCode("nam");
const OSType kCopyright = TextCode("cpy");
const OSType kRaw = Code("Kvxy");

// A failure comes back as text, for example "<-2026>" for userDataItemNotFound, so the tables can
// list expected errors beside expected texts.
std::string Text(UserData ud, OSType type, long index, short language, OSErr* result = nullptr) {
    Handle h = QTMLNewHandle(0);
    const OSErr err = GetUserDataText(ud, h, type, index, language);
    if (result) *result = err;
    const std::string text =
        err == noErr ? std::string(*h, size_t(QTMLGetHandleSize(h))) : "<" + std::to_string(err) + ">";
    QTMLDisposeHandle(h);
    return text;
}

// No terminating zero is added: the handle's size is the length of the text.
Handle HandleOfText(const std::string& s) {
    Handle h = QTMLNewHandle(Size(s.size()));
    if (!s.empty()) std::memcpy(*h, s.data(), s.size());
    return h;
}

} // namespace

class MovieUserDataTest : public MovieTest {
protected:
    // The two names differ only in language, so they form one item with two texts. The order of
    // the calls matters, since the walk over types expects it.
    Movie Annotated() {
        MovieBuilder b;
        b.Annotation(kName, "Name", langEnglish)
            .Annotation(kName, "Nom", langFrench)
            .Annotation(kCopyright, "(c) 2024")
            .RawItem(kRaw, {0, 1, 2, 250})
            .ControllerType(kQTVRQTVRType);
        b.AddVideoTrack(2, 2).Frame(0, 600).Annotation(Code("name"), "picture track");
        Write("annotated.mov", b);
        return OpenFile("annotated.mov");
    }
};

TEST_F(MovieUserDataTest, TextsAreReadByLanguage) {
    Movie m = Annotated();
    ASSERT_NE(nullptr, m);
    UserData ud = GetMovieUserData(m);
    ASSERT_NE(nullptr, ud);
    // A missing language, an index past the last item and an absent type give the same error. The
    // French name is found at index 1, not 2, because languages do not take up indexes.
    const struct {
        OSType type;
        long index;
        short language;
        std::string expected;
    } cases[] = {
        {kName, 1, langEnglish, "Name"},           {kName, 1, langFrench, "Nom"},
        {kName, 1, langGerman, "<-2026>"},         {kName, 2, langEnglish, "<-2026>"},
        {kCopyright, 1, langEnglish, "(c) 2024"},  {TextCode("aut"), 1, langEnglish, "<-2026>"},
        {Code("ctyp"), 1, langEnglish, "<-2026>"}, // four raw bytes are not a text list
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Text(ud, c.type, c.index, c.language))
            << std::hex << c.type << " " << c.language;
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, RawItemsAndTheControllerTypeKeepTheirBytes) {
    Movie m = Annotated();
    ASSERT_NE(nullptr, m);
    UserData ud = GetMovieUserData(m);
    Handle h = QTMLNewHandle(0);
    EXPECT_EQ(noErr, GetUserData(ud, h, kRaw, 1));
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    EXPECT_EQ(std::string("\0\1\2\xFA", 4), HandleText(h));
    OSType ctyp = 0;
    EXPECT_EQ(noErr, GetUserDataItem(ud, &ctyp, 4, Code("ctyp"), 0));
    // The four bytes are put together by hand, highest first, so the check holds whatever the byte
    // order of the host.
    const auto* b = reinterpret_cast<const uint8_t*>(&ctyp);
    EXPECT_EQ(kQTVRQTVRType, OSType((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])); // stored big-endian
    // There is one item of this type, so index 2 is past the end.
    EXPECT_EQ(userDataItemNotFound, GetUserData(ud, h, kRaw, 2));
    EXPECT_EQ(userDataItemNotFound, GetMoviesError());
    QTMLDisposeHandle(h);
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, TypesAreWalkedInTheOrderOfTheirFirstItem) {
    Movie m = Annotated();
    ASSERT_NE(nullptr, m);
    UserData ud = GetMovieUserData(m);
    std::vector<OSType> types;
    // The walk starts from type 0 and ends when 0 comes back; each step passes the type just found
    // to get the next.
    for (OSType t = OSType(GetNextUserDataType(ud, 0)); t != 0; t = OSType(GetNextUserDataType(ud, t)))
        types.push_back(t);
    EXPECT_EQ((std::vector<OSType>{kName, kCopyright, kRaw, Code("ctyp")}), types);
    // The count is of items, not texts: the English and French names together count as 1.
    EXPECT_EQ(1, CountUserDataType(ud, kName));
    EXPECT_EQ(0, CountUserDataType(ud, TextCode("aut")));
    UserData trackData = GetTrackUserData(GetMovieIndTrack(m, 1));
    // Language 0 is langEnglish. The track has its own list, apart from the movie's.
    EXPECT_EQ("picture track", Text(trackData, Code("name"), 1, 0));
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, TextsAreAddedReplacedAndRemovedByLanguage) {
    Movie m = NewMovie(0);
    UserData ud = GetMovieUserData(m);
    Handle en = HandleOfText("Hello"), fr = HandleOfText("Bonjour"), en2 = HandleOfText("Hi");
    EXPECT_EQ(noErr, AddUserDataText(ud, en, kName, 1, langEnglish));
    EXPECT_EQ(noErr, AddUserDataText(ud, fr, kName, 1, langFrench));
    // Without the replacement, the loop further down would find a second English text to remove.
    EXPECT_EQ(noErr, AddUserDataText(ud, en2, kName, 1, langEnglish)); // replaces the English text
    EXPECT_EQ(1, CountUserDataType(ud, kName));
    EXPECT_EQ("Hi", Text(ud, kName, 1, langEnglish));
    EXPECT_EQ("Bonjour", Text(ud, kName, 1, langFrench));
    // Removing English until it fails leaves the French text; the item goes with its last text.
    int removed = 0;
    // The loop ends on the first failure, whose error is checked below. Just one removal may
    // succeed, as the second Hello had been overwritten by Hi.
    while (RemoveUserDataText(ud, kName, 1, langEnglish) == noErr)
        ++removed;
    EXPECT_EQ(1, removed);
    EXPECT_EQ(userDataItemNotFound, GetMoviesError());
    EXPECT_EQ("Bonjour", Text(ud, kName, 1, langFrench));
    // Removing the last text removes the item with it, so the count drops from 1 to 0.
    EXPECT_EQ(noErr, RemoveUserDataText(ud, kName, 1, langFrench));
    EXPECT_EQ(0, CountUserDataType(ud, kName));
    QTMLDisposeHandle(en);
    QTMLDisposeHandle(fr);
    QTMLDisposeHandle(en2);
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, ATextLongerThanItsLengthFieldIsRefusedNotCut) {
    Movie m = NewMovie(0);
    UserData ud = GetMovieUserData(m);
    // The length field of a text has 16 bits and ends at 65535. Cut to that width, 70000 would
    // read as 4464.
    Handle big = HandleOfText(std::string(70000, 'x'));
    EXPECT_EQ(paramErr, AddUserDataText(ud, big, kName, 1, langEnglish));
    // The refusal leaves no empty or partial item behind.
    EXPECT_EQ(0, CountUserDataType(ud, kName));
    // A raw item has no such limit.
    EXPECT_EQ(noErr, AddUserData(ud, big, kRaw));
    Handle back = QTMLNewHandle(0);
    EXPECT_EQ(noErr, GetUserData(ud, back, kRaw, 1));
    // The handle started empty, so its size shows that the call grew it to hold the whole item.
    EXPECT_EQ(70000, QTMLGetHandleSize(back));
    QTMLDisposeHandle(back);
    QTMLDisposeHandle(big);
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, RawItemsAreAddedAndRemovedByIndex) {
    Movie m = NewMovie(0);
    UserData ud = GetMovieUserData(m);
    Handle a = HandleOfText("a"), b = HandleOfText("b");
    AddUserData(ud, a, kRaw);
    AddUserData(ud, b, kRaw);
    EXPECT_EQ(2, CountUserDataType(ud, kRaw));
    // Later items move down: once "a" is gone, "b" answers to index 1 and index 2 no longer
    // exists.
    EXPECT_EQ(noErr, RemoveUserData(ud, kRaw, 1));
    Handle h = QTMLNewHandle(0);
    EXPECT_EQ(noErr, GetUserData(ud, h, kRaw, 1));
    EXPECT_EQ("b", HandleText(h));
    EXPECT_EQ(userDataItemNotFound, RemoveUserData(ud, kRaw, 2));
    QTMLDisposeHandle(h);
    QTMLDisposeHandle(a);
    QTMLDisposeHandle(b);
    DisposeMovie(m);
}

TEST_F(MovieUserDataTest, AListFlattensIntoAHandleAndBack) {
    Movie m = Annotated();
    ASSERT_NE(nullptr, m);
    Handle flat = QTMLNewHandle(0);
    EXPECT_EQ(noErr, PutUserDataIntoHandle(GetMovieUserData(m), flat));
    // The list made from the handle belongs to the caller and is disposed of once; a second
    // dispose is refused with paramErr.
    UserData copy = nullptr;
    ASSERT_EQ(noErr, NewUserDataFromHandle(flat, &copy));
    EXPECT_EQ("Nom", Text(copy, kName, 1, langFrench));
    EXPECT_EQ(noErr, DisposeUserData(copy));
    EXPECT_EQ(paramErr, DisposeUserData(copy));
    // A movie's own list is not the caller's to dispose.
    EXPECT_EQ(paramErr, DisposeUserData(GetMovieUserData(m)));
    QTMLDisposeHandle(flat);
    DisposeMovie(m);
}
