// TRegStorage against the platform's registry (the hive file on Linux, the registry under Wine),
// on a test key of its own.
#include "settings/RegStorage.h"

#include <gtest/gtest.h>

#include "../platform/RegistrySandbox.h"
#include "platform/Exception.h"
#include "settings/CommaList.h"
#include "settings/SettingNames.h"

namespace {

const std::string Key = RegistrySandbox::UserKey() + "\\Settings";

enum class Stored { NoKey, Nothing, Text, Number };
enum class Read { Str, Int, Flag };

struct Case {
    const char* what;
    Stored stored;
    std::string text;  // stored text
    int number;        // stored number
    Read read;
    std::string defaultText;  // for Str; for Int and Flag the number below
    int defaultNumber;
    std::string expected;
};

// Stores the value "v" as the case says, in a key of its own, through an accessor of its own.
void Prepare(const Case& c) {
    if (c.stored == Stored::NoKey) return;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    if (c.stored == Stored::Text)
        reg.WriteString("v", c.text);
    else if (c.stored == Stored::Number)
        reg.WriteInteger("v", c.number);
}

// Reads "v" the way the program does: a text or flag read first (which opens the key), an
// integer read after one.
std::string ReadAsCaseSays(TRegStorage& store, const Case& c) {
    switch (c.read) {
        case Read::Str:
            return store.ReadStr("v", c.defaultText);
        case Read::Int:
            store.ReadStr("other", "");
            return std::to_string(store.ReadInt("v", c.defaultNumber));
        case Read::Flag:
            return store.ReadFlag("v", c.defaultNumber != 0) ? "true" : "false";
    }
    return "";
}

}  // namespace

TEST(RegStorage, ReadsFallBackToTheirDefaults) {
    const Case cases[] = {
        {"first start, text", Stored::NoKey, "", 0, Read::Str, "0", 0, "0"},
        {"first start, integer", Stored::NoKey, "", 0, Read::Int, "", 0, "0"},
        {"first start, flag", Stored::NoKey, "", 0, Read::Flag, "", 1, "true"},
        {"stored text", Stored::Text, "C:\\src", 0, Read::Str, "", 0, "C:\\src"},
        {"stored empty text reads as the default", Stored::Text, "", 0, Read::Str, "fallback", 0,
         "fallback"},
        {"stored empty lastSourceDir", Stored::Text, "", 0, Read::Str, "", 0, ""},
        {"stored empty tagFields", Stored::Text, "", 0, Read::Str, setting::TagFields.byDefault, 0,
         setting::TagFields.byDefault},
        {"text ends at a zero", Stored::Text, std::string("ab\0cd", 5), 0, Read::Str, "", 0, "ab"},
        {"missing text", Stored::Nothing, "", 0, Read::Str, "dflt", 0, "dflt"},
        {"stored integer", Stored::Number, "", 2, Read::Int, "", 0, "2"},
        {"negative integer", Stored::Number, "", -1, Read::Int, "", 0, "-1"},
        {"missing integer", Stored::Nothing, "", 0, Read::Int, "", 7, "7"},
        {"integer stored as text", Stored::Text, "2", 0, Read::Int, "", 7, "7"},
        {"flag stored as 5", Stored::Number, "", 5, Read::Flag, "", 0, "true"},
        {"flag stored as 0", Stored::Number, "", 0, Read::Flag, "", 1, "false"},
        {"flag stored as text", Stored::Text, "0", 0, Read::Flag, "", 1, "true"},
        {"missing flag", Stored::Nothing, "", 0, Read::Flag, "", 1, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrySandbox sandbox;
        Prepare(c);
        TRegStorage store(Key);
        EXPECT_EQ(ReadAsCaseSays(store, c), c.expected);
    }
}

TEST(RegStorage, WhichCallsOpenTheKey) {
    RegistrySandbox sandbox;
    {
        TRegStorage store(Key);
        EXPECT_FALSE(store.OpenSettings());  // the store never creates the key
        EXPECT_THROW(store.WriteStr("CurrentVersion", "23"), ERegistryException);
        EXPECT_THROW(store.WriteInt("LastArchiver", 1), ERegistryException);
        EXPECT_THROW(store.WriteFlag("recurseFolders", false), ERegistryException);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger("LastArchiver", 2);
    reg.WriteInteger("number", 1);

    TRegStorage store(Key);
    // ReadInt and the writes act on the key left open by an earlier OpenSettings only.
    EXPECT_EQ(store.ReadInt("LastArchiver", 0), 0);
    EXPECT_THROW(store.WriteStr("CurrentVersion", "23"), ERegistryException);
    EXPECT_EQ(store.ReadStr("CurrentVersion", "0"), "0");
    EXPECT_EQ(store.ReadInt("LastArchiver", 0), 2);
    store.WriteStr("CurrentVersion", "23");
    store.WriteInt("LastArchiver", 1);
    store.WriteFlag("recurseFolders", false);

    // A text read of a number is a registry error that reaches the caller.
    EXPECT_THROW(store.ReadStr("number", ""), ERegistryException);

    EXPECT_EQ(reg.ReadString("CurrentVersion"), "23");
    EXPECT_EQ(reg.ReadInteger("LastArchiver"), 1);
    EXPECT_EQ(reg.GetDataType("recurseFolders"), TRegDataType::Integer);
    EXPECT_EQ(reg.ReadInteger("recurseFolders"), 0);
}

// A session that stores nothing: its own writes read back, the registry is never touched, and a
// registry that holds values (written meanwhile by another process) does not show through.
TEST(RegStorage, InMemoryTheSessionKeepsItsOwnValues) {
    RegistrySandbox sandbox;
    TRegStorage store(Key);
    store.KeepInMemory({{"tagValues", ",,serial"}, {"GroupName", ""}});
    EXPECT_EQ(store.ReadStr("tagValues", "dflt"), ",,serial");
    EXPECT_EQ(store.ReadStr("GroupName", "dflt"), "dflt");  // empty reads as the default
    EXPECT_EQ(store.ReadStr("missing", "dflt"), "dflt");
    EXPECT_EQ(store.ReadInt("LastArchiver", 0), 0);
    EXPECT_TRUE(store.ReadFlag("recurseFolders", true));

    store.WriteStr("CurrentVersion", "23");
    store.WriteInt("LastArchiver", 2);
    store.WriteFlag("recurseFolders", false);
    EXPECT_EQ(store.ReadStr("CurrentVersion", "0"), "23");
    EXPECT_EQ(store.ReadInt("LastArchiver", 0), 2);
    EXPECT_FALSE(store.ReadFlag("recurseFolders", true));
    EXPECT_EQ(store.ReadStr("LastArchiver", "dflt"), "dflt");  // a number is no text

    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(Key));
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("CurrentVersion", "7");
    EXPECT_EQ(store.ReadStr("CurrentVersion", "0"), "23");
}

TEST(RegStorage, ListsSurviveTheStore) {
    RegistrySandbox sandbox;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    TRegStorage store(Key);
    ASSERT_TRUE(store.OpenSettings());
    store.WriteStr("tagFields", CommaListText({""}));
    EXPECT_EQ(reg.ReadString("tagFields"), "\"\"");
    EXPECT_EQ(ParseCommaList(store.ReadStr("tagFields", setting::TagFields.byDefault)),
              std::vector<std::string>{""});

    store.WriteStr("tagFields", CommaListText({"Release Name", "OS"}));
    EXPECT_EQ(store.ReadStr("tagFields", ""), "\"Release Name\",OS");
}

// The descriptors of SettingNames.h carry the name and the default; a reader with a default of
// its own names it.
TEST(RegStorage, ReadsAndWritesByDescriptor) {
    RegistrySandbox sandbox;
    {
        TRegStorage store(Key);
        EXPECT_EQ(store.ReadStr(setting::CurrentVersion), "0");
        EXPECT_EQ(store.ReadStr(setting::OtherFile), "");
        EXPECT_EQ(store.ReadStr(setting::OtherFile, setting::OtherFileInDialog),
                  setting::OtherFileInDialog);
        EXPECT_EQ(store.ReadInt(setting::LastArchiver), 0);
        EXPECT_TRUE(store.ReadFlag(setting::RecurseFolders));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    TRegStorage store(Key);
    ASSERT_TRUE(store.OpenSettings());
    store.WriteStr(setting::CleanNFO, "my.nfo");
    store.WriteInt(setting::LastArchiver, 2);
    store.WriteFlag(setting::RecurseFolders, false);
    EXPECT_EQ(reg.ReadString("cleanNFO"), "my.nfo");
    EXPECT_EQ(reg.ReadInteger("LastArchiver"), 2);
    EXPECT_EQ(reg.ReadInteger("recurseFolders"), 0);
    EXPECT_EQ(store.ReadStr(setting::CleanNFO, setting::CleanNFOInOuterBuild), "my.nfo");
    EXPECT_EQ(store.ReadInt(setting::LastArchiver), 2);
    EXPECT_FALSE(store.ReadFlag(setting::RecurseFolders));
}

#ifndef _WIN32
TEST(RegStorage, ADamagedHiveReadsAsDefaults) {
    RegistrySandbox sandbox;
    files::WriteFileAtomically(sandbox.HiveFile(), "\x01\x02 not a hive");
    testing::internal::CaptureStderr();
    TRegStorage store(Key);
    EXPECT_EQ(store.ReadStr("CurrentVersion", "0"), "0");
    EXPECT_TRUE(store.ReadFlag("recurseFolders", true));
    EXPECT_EQ(store.ReadInt("LastArchiver", 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(".bad"), std::string::npos);
    EXPECT_TRUE(files::FileExists(sandbox.HiveFile() + ".bad"));
}
#endif
