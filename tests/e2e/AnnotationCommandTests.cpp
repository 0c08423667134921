// The annotation commands through FourDPack: the types of a movie's text annotations, one annotation
// as text (text items and raw items), missing ones, and annotations too long for a host text.
#include "MovieTests.h"

using fixtures::Bytes;
using fixtures::Code;
using fixtures::TextCode;
using kvh::Value;

namespace {

// Builds small movies, writes them to disk and reads their annotations back through the plug-in's
// commands. Two tests share the annotated movie from OpenAnnotated; the others make their own. In
// a result from On, values[0] is the movie, so the command's other parameters start at values[1].
// Several parameters start with old content, which tells an emptied value from one that was not
// written.
class AnnotationCommandTest : public MovieTest {
protected:
    // Each annotation stands for a case: two types with an English text, a second language for one
    // of them, two raw items, and a type with a French text only.
    SInt32 OpenAnnotated() {
        fixtures::MovieBuilder m;
        m.TimeScale(600)
            .Annotation(TextCode("nam"), "Sample clip")
            .Annotation(TextCode("cpy"), "\xA9 2026 Kavimo")
            .Annotation(TextCode("cpy"), "\xA9 2026 Kavimo (fr)", 1)
            .RawItem(Code("rawd"), Bytes{'q', 't', 'v', 'r', 'x'})
            .ControllerType(Code("qtvr"))
            .Annotation(TextCode("inf"), "only in French", 1);
        m.AddVideoTrack(8, 8).Frame(0, 600);
        return OpenOrFail(Write("annotated.mov", m));
    }
};

TEST_F(AnnotationCommandTest, TypesListsTheTypesWithAnEnglishText) {
    SInt32 movie = OpenAnnotated();
    kvh::CallResult r = On("KV_GetMovieAnnTypes", movie, {Value::StringArray({"old", "old", "old", "old"})});
    EXPECT_EQ(0, r.result);
    // The literal is split because \x in C++ takes every hex digit that follows, and the c of cpy
    // is one.
    EXPECT_EQ((std::vector<std::string>{"\xA9nam", "\xA9"
                                                   "cpy"}),
              r.values[1].strings)
        << "raw items and texts in other languages only are not listed";
    EXPECT_EQ(0, Free(movie));
}

TEST_F(AnnotationCommandTest, EachAnnotationAsText) {
    SInt32 movie = OpenAnnotated();
    struct Case {
        std::string type;
        std::string text;
    } cases[] = {
        {"\xA9nam", "Sample clip"},
        {"\xA9"
         "cpy",
         "\xA9 2026 Kavimo"}, // the English one of two languages
        {"ctyp", "qtvr"},     // a raw item: its bytes
        {"rawd", "qtvrx"},
        {"\xA9"
         "aut",
         ""},                          // missing: empty, and no error
        {"\xA9inf", ""},               // no English text
        {"nam", ""},                   // three characters address type 0
        {"\xA9namXYZ", "Sample clip"}, // the first four characters make the type
    };
    for (const Case& c : cases) {
        kvh::CallResult r =
            On("KV_GetMovieAnnotation", movie, {Value::String(c.type), Value::Text("before")});
        EXPECT_EQ(0, r.result) << c.type;
        EXPECT_EQ(c.text, r.values[2].text) << c.type;
    }
    EXPECT_EQ(0, Free(movie));
}

TEST_F(AnnotationCommandTest, AnAnnotationTooLongForAHostTextIsAnErrorNotACutText) {
    // 32000 bytes is the longest text accepted. The last two sizes exceed 16 bits: cut to that
    // width, 70000 would become 4464 and 65546 would become 10, and both would wrongly pass the
    // limit.
    struct Case {
        size_t size;
        SInt32 result;
    } cases[] = {{32000, 0}, {32001, -108}, {40000, -108}, {70000, -108}, {65536 + 10, -108}};
    int n = 0;
    for (const Case& c : cases) {
        Bytes big(c.size);
        // The repeating alphabet makes a shifted or shortened copy differ from the original.
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = uint8_t('a' + i % 26);
        fixtures::MovieBuilder m;
        m.TimeScale(600).RawItem(Code("big "), big);
        m.AddVideoTrack(8, 8).Frame(0, 600);
        SInt32 movie = OpenOrFail(Write("big" + std::to_string(n++) + ".mov", m));
        kvh::CallResult r = On("KV_GetMovieAnnotation", movie, {Value::String("big "), Value::Text("")});
        EXPECT_EQ(c.result, r.result) << c.size;
        if (c.result == 0) {
            EXPECT_EQ(std::string(big.begin(), big.end()), r.values[2].text);
        } else {
            EXPECT_EQ("", r.values[2].text) << c.size << " bytes: no part of it";
        }
        EXPECT_EQ(0, Free(movie));
    }
}

TEST_F(AnnotationCommandTest, AMovieWithoutAnnotationsListsNone) {
    kvh::CallResult made = Host().Call("KV_NewMovieFromFile", {Value::Longint(0), Value::Text("\x01")});
    SInt32 movie = made.values[0].longint;
    // The calls below need a movie, so the test stops here without one.
    ASSERT_NE(0, movie);
    kvh::CallResult r = On("KV_GetMovieAnnTypes", movie, {Value::StringArray({"x"})});
    EXPECT_EQ(0, r.result);
    EXPECT_TRUE(r.values[1].strings.empty());
    kvh::CallResult text = On("KV_GetMovieAnnotation", movie, {Value::String("\xA9nam"), Value::Text("x")});
    EXPECT_EQ(0, text.result);
    EXPECT_EQ("", text.values[2].text);
    EXPECT_EQ(0, Free(movie));
}

} // namespace
