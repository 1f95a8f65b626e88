// The preferences record against the platform's registry, on a test key of its own: which
// defaults the dialog's reads fall back to, and what OK stores.
#include "settings/Preferences.h"

#include <gtest/gtest.h>

#include "../platform/RegistrySandbox.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace {

const std::string Key = RegistrySandbox::UserKey() + "\\Settings";
const std::string Sep(1, files::PathDelim);

// The dialog's defaults, which differ from the main window's for tagValues, otherFile and
// packagedFolder.
TPreferences Defaults() {
    return {
        "Corvath PC",
        "CVT",
        "clean" + Sep + "file_id.diz",
        "clean" + Sep + "corvath98.nfo",
        "otherfiles" + Sep + "tolva98.nfo",
        "output" + Sep,
        {"Release-Name", "Date", "Supplier", "Cracker", "Packager", "Protection", "OS", "Disks"},
        {"", "", "", "", "", "serial", "Win32"}};
}

}  // namespace

TEST(Preferences, MissingAndEmptyTextsReadAsTheDialogsDefaults) {
    RegistrySandbox sandbox;
    EXPECT_EQ(ReadPreferences(Key), Defaults());  // no key at all
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(Key));  // reading never creates it

    ASSERT_TRUE(reg.OpenKey(Key, true));
    for (const char* name : {"GroupName", "ShortName", "cleanFileIdDiz", "cleanNFO", "otherFile",
                             "packagedFolder", "tagFields", "tagValues"})
        reg.WriteString(name, "");
    EXPECT_EQ(ReadPreferences(Key), Defaults());
}

TEST(Preferences, WriteCreatesTheKeyAndStoresEveryFieldAsText) {
    RegistrySandbox sandbox;
    TPreferences typed{"Tolva",
                       "",
                       "a.diz",
                       "b.nfo",
                       "",
                       "C:\\out\\",
                       {"Release Name", "OS", ""},
                       {"x", "Some \"Big\" Game"}};
    typed.diskNumbers = true;
    typed.zipJobs = 3;
    WritePreferences(typed, Key);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, false));
    EXPECT_EQ(reg.ReadString("GroupName"), "Tolva");
    EXPECT_EQ(reg.GetDataType("ShortName"), TRegDataType::String);
    EXPECT_EQ(reg.ReadString("ShortName"), "");  // stored as typed, without a check
    EXPECT_EQ(reg.ReadString("packagedFolder"), "C:\\out\\");
    EXPECT_EQ(reg.ReadString("tagFields"), "\"Release Name\",OS,");
    EXPECT_EQ(reg.ReadString("tagValues"), "x,\"Some \"\"Big\"\" Game\"");
    // The flags as numbers, as the window reads them.
    EXPECT_EQ(reg.GetDataType("diskNumbers"), TRegDataType::Integer);
    EXPECT_TRUE(reg.ReadBool("diskNumbers"));
    EXPECT_FALSE(reg.ReadBool("writeSfv"));
    EXPECT_EQ(reg.ReadInteger("zipJobs"), 3);  // as the outer build reads it

    // Read back, the empty texts give their defaults and the trailing empty name is dropped.
    TPreferences expected = typed;
    expected.shortName = "CVT";
    expected.otherFile = Defaults().otherFile;
    expected.tagFields.pop_back();
    EXPECT_EQ(ReadPreferences(Key), expected);
}

TEST(Preferences, AValueOfAnotherTypeIsARegistryError) {
    RegistrySandbox sandbox;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteInteger("ShortName", 3);
    EXPECT_THROW(ReadPreferences(Key), ERegistryException);
}

TEST(Preferences, ZipsAtATimeReadAsOnePerCoreUnlessANumberOfZeroOrMore) {
    RegistrySandbox sandbox;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("zipJobs", "4");
    EXPECT_EQ(ReadPreferences(Key).zipJobs, 0);
    reg.WriteInteger("zipJobs", -2);
    EXPECT_EQ(ReadPreferences(Key).zipJobs, 0);
    reg.WriteInteger("zipJobs", 1);
    EXPECT_EQ(ReadPreferences(Key).zipJobs, 1);
}
