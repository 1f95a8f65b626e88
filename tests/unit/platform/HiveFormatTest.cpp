/*
 * Checks the text form of a hive in both directions, in memory and without any file. Keys and
 * values are built with Create and Set, or read with ParseHive, then compared byte for byte with
 * the text FormatHive gives. Much of the care goes to texts in hex form, where the reader has to
 * tell plain bytes from UTF-16LE. The last test feeds the reader broken input and checks which
 * line its error names.
 */
#include "platform/HiveFormat.h"

#include <gtest/gtest.h>

namespace {

const std::string Header = "Windows Registry Editor Version 5.00\n";

// Four bytes, lowest first, so 10 is stored as 0a 00 00 00 although the text form shows it as
// 0000000a. The inner braces make a string of exactly these characters, zero bytes included.
TRegValue Dword(std::uint32_t n) {
    return TRegValue{RegDword, std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)}};
}

}  // namespace

TEST(HiveFormat, WritesRegistryExportSyntaxAndReadsItBack) {
    Hive hive;
    // Only the deepest key is asked for; its parents come into being with it and show up as empty
    // keys in the text below.
    THiveKey& settings = hive.Create("HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings");
    settings.Set("CurrentVersion", TRegValue{RegSz, "23"});
    settings.Set("LastArchiver", Dword(10));
    settings.Set("path", TRegValue{RegSz, "C:\\out \"x\""});
    settings.Set("lines", TRegValue{RegSz, "a\nb"});  // would break the line: kept as UTF-16LE
    settings.Set("bytes", TRegValue{RegSz, "\xE9t\xC3\xA9"});  // not UTF-8, then UTF-8
    settings.Set("expand", TRegValue{RegExpandSz, "%1"});
    settings.Set("blob", TRegValue{RegBinary, std::string("\x00\xff", 2)});
    // The empty name is the default value of a key, which the text form writes as @ without
    // quotes.
    hive.Create("HKEY_CLASSES_ROOT\\Directory\\shell\\pack").Set("", TRegValue{RegSz, "Pack"});

    // Keys and values stand in the order they were made, parents first, not in that of the
    // alphabet, which would put HKEY_CLASSES_ROOT in front. In "bytes", the lone byte E9 is no
    // UTF-8 and becomes U+DCE9, written e9,dc; the t is 74,00; the pair C3 A9 is U+00E9, written
    // e9,00. So the stray byte and the real letter remain distinct and can both be restored.
    const std::string text = Header +
                             "\n[HKEY_CURRENT_USER\\Software]\n"
                             "\n[HKEY_CURRENT_USER\\Software\\Morvane]\n"
                             "\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik]\n"
                             "\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n"
                             "\"CurrentVersion\"=\"23\"\n"
                             "\"LastArchiver\"=dword:0000000a\n"
                             "\"path\"=\"C:\\\\out \\\"x\\\"\"\n"
                             "\"lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
                             "\"bytes\"=hex(1):e9,dc,74,00,e9,00,00,00\n"
                             "\"expand\"=hex(2):25,00,31,00,00,00\n"
                             "\"blob\"=hex:00,ff\n"
                             "\n[HKEY_CLASSES_ROOT\\Directory]\n"
                             "\n[HKEY_CLASSES_ROOT\\Directory\\shell]\n"
                             "\n[HKEY_CLASSES_ROOT\\Directory\\shell\\pack]\n"
                             "@=\"Pack\"\n";
    EXPECT_EQ(FormatHive(hive), text);

    Hive back = ParseHive(text);
    // Writing what was read gives the same text, so a file does not drift when it is loaded and
    // saved over and over.
    EXPECT_EQ(FormatHive(back), text);
    // Key names, and value names below, are found whatever their case, though the file keeps the
    // spelling they were made with.
    const THiveKey* key = back.Find("hkey_current_user\\software\\MORVANE\\tessik\\settings");
    ASSERT_TRUE(key);
    EXPECT_EQ(*key->Find("lastarchiver"), Dword(10));
    EXPECT_EQ(*key->Find("lines"), (TRegValue{RegSz, "a\nb"}));
    EXPECT_EQ(*key->Find("bytes"), (TRegValue{RegSz, "\xE9t\xC3\xA9"}));
    EXPECT_EQ(*key->Find("expand"), (TRegValue{RegExpandSz, "%1"}));
    EXPECT_EQ(*key->Find("path"), (TRegValue{RegSz, "C:\\out \"x\""}));
}

TEST(HiveFormat, ReadsWhatEditorsAndOtherWritersProduce) {
    // Put together to be untidy: a byte order mark, Windows line ends, a comment, blanks around a
    // name and the equals sign, a short dword, values continued after a backslash, and one key
    // listed twice in different case.
    const std::string text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\A\\B]\r\n"
        "  \"n\" = dword:5\r\n"
        "\"h\"=hex(7):61,00,62,00,00,00,\\\r\n"
        "  e9,00,00,00,00,00\r\n"
        "[hkey_current_user\\a\\b]\r\n"
        "\"N\"=\"later wins\"\r\n"
        // As an export from Windows has them: UTF-16LE with the terminating zero.
        "\"home\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,4c,00,\\\r\n"
        "  45,00,25,00,5c,00,e9,00,00,00\r\n";
    Hive hive = ParseHive(text);
    ASSERT_TRUE(hive.Exists("HKEY_CURRENT_USER\\A"));  // parents exist, though unlisted
    const THiveKey* key = hive.Find("HKEY_CURRENT_USER\\A\\B");
    ASSERT_TRUE(key);
    // The second listing adds to the first instead of replacing it, and "N" takes the place of "n"
    // together with its type. That leaves n, h and home.
    EXPECT_EQ(key->values.size(), 3u);
    EXPECT_EQ(*key->Find("home"), (TRegValue{RegExpandSz, "%USERPROFILE%\\\xC3\xA9"}));
    EXPECT_EQ(*key->Find("n"), (TRegValue{RegSz, "later wins"}));
    // For type 7 the zeros belong to the data and are all kept, while the closing zero of a text
    // such as "home" is dropped. Here six UTF-16 units become seven bytes, since U+00E9 takes two
    // in UTF-8.
    EXPECT_EQ(*key->Find("h"), (TRegValue{7, std::string("ab\0\xC3\xA9\0\0", 7)}));
    // A text with nothing in it is an empty hive, not an error, even though the version line is
    // absent.
    EXPECT_TRUE(ParseHive("").Keys().empty());
    EXPECT_TRUE(ParseHive("\n\n").Keys().empty());
}

// Text values in hex form as each writer has them, read, and written again by the next change.
TEST(HiveFormat, ReadsHexTextsOfEveryWriterAndRewritesThemAsUtf16Le) {
    struct Case {
        const char* writer;
        std::string data;
        TRegValue value;
        std::string rewritten;  // empty: as read
    };
    // Three bytes cannot be UTF-16LE, so 61,0a,62 is read as bytes. 25,31 could be the one
    // character U+3125, but with no character below U+0100 and no closing zero it is read as "%1".
    // 25,00,31,00 has such characters and is read as UTF-16LE, although its closing zero is
    // absent.
    const Case cases[] = {
        // The earlier build: the text's own bytes, without a terminating zero.
        {"earlier, line break",
         "hex(1):61,0a,62",
         {RegSz, "a\nb"},
         "hex(1):61,00,0a,00,62,00,00,00"},
        {"earlier, expandable", "hex(2):25,31", {RegExpandSz, "%1"}, "hex(2):25,00,31,00,00,00"},
        {"earlier, not UTF-8",
         "hex(1):e9,74,c3,a9",
         {RegSz, "\xE9t\xC3\xA9"},
         "hex(1):e9,dc,74,00,e9,00,00,00"},
        {"this build", "hex(1):61,00,0a,00,62,00,00,00", {RegSz, "a\nb"}, ""},
        {"this build, not UTF-8", "hex(1):e9,dc,74,00,e9,00,00,00", {RegSz, "\xE9t\xC3\xA9"}, ""},
        {"export", "hex(2):25,00,54,00,4d,00,50,00,25,00,00,00", {RegExpandSz, "%TMP%"}, ""},
        {"export of a value stored without its zero",
         "hex(2):25,00,31,00",
         {RegExpandSz, "%1"},
         "hex(2):25,00,31,00,00,00"},
        // Valid both ways. An earlier text ending in two zero bytes (which no box of the program
        // gives) is taken as UTF-16LE; an export of a value stored without its zero and without
        // any character below U+0100 is taken as bytes.
        {"both, earlier \"ab\\0\\0\"", "hex(1):61,62,00,00", {RegSz, "\u6261"}, "\"\u6261\""},
        {"both, export without its zero",
         "hex(2):2d,4e,87,65",
         {RegExpandSz,
          "-N\x87"
          "e"},
         "hex(2):2d,00,4e,00,87,dc,65,00,00,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // The key lies directly under the root, so no parent lines come between and the whole file
        // can be compared.
        const std::string key = "\n[HKEY_CURRENT_USER\\X]\n\"v\"=";
        Hive hive = ParseHive(Header + key + c.data + "\n");
        EXPECT_EQ(*hive.Find("HKEY_CURRENT_USER\\X")->Find("v"), c.value);
        const std::string rewritten = c.rewritten.empty() ? c.data : c.rewritten;
        EXPECT_EQ(FormatHive(hive), Header + key + rewritten + "\n");
    }
}

TEST(HiveFormat, RejectsWhatItCannotReadNamingTheLine) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"garbage\n", "line 1"},
        {Header + "\"v\"=\"x\"\n", "line 2"},  // value before any key
        {Header + "[HKEY_LOCAL_MACHINE\\X]\n", "line 2"},
        {Header + "[HKEY_CURRENT_USER\\X\n", "line 2"},
        {Header + "[HKEY_CURRENT_USER\\X\\\\Y]\n", "line 2"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=\"open\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=\"a\\nb\"\n", "line 3"},  // unknown escape
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=\"a\" tail\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=dword:123456789\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=dword:xyz\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=hex:1,zz\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=hex(q):00\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=hex:00,\\\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=hex(7):41,00,00\n", "line 3"},  // odd length
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"=-\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\nv=\"x\"\n", "line 3"},
        {Header + "[HKEY_CURRENT_USER\\X]\n\"v\"\n", "line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseHive(c.text);
            // Records the failure and goes on, so one text wrongly accepted does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted";
        } catch (const EHiveSyntaxError& e) {
            EXPECT_EQ(e.Message().rfind(c.line + ":", 0), 0u) << e.Message();
        }
    }
}
