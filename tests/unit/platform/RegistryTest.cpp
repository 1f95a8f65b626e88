// TRegistry against the platform's registry: the hive file on Linux, the registry under Wine.
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cctype>

#include "RegistrySandbox.h"
#include "platform/Exception.h"

namespace {

// Begins with a backslash: the tests cut it off with substr(1) where a path is expected or given
// without one.
const std::string Key = RegistrySandbox::UserKey() + "\\Keys";

class Registry : public testing::Test {
protected:
    // googletest builds a new fixture for each test, so the sandbox stands before the body makes
    // its first accessor and goes after the body's accessors are destroyed.
    RegistrySandbox sandbox;
};

}  // namespace

TEST_F(Registry, OpensOnlyExistingKeysUnlessAskedToCreate) {
    TRegistry reg;
    EXPECT_EQ(reg.RootKey(), TRegRoot::CurrentUser);
    // A refused open must leave no trace: the key is neither held open nor made, which the two
    // checks after it confirm.
    EXPECT_FALSE(reg.OpenKey(Key, false));
    EXPECT_FALSE(reg.HasOpenKey());
    EXPECT_FALSE(reg.KeyExists(Key));

    // One call makes the missing levels in between as well, Key and Deeper. The trailing backslash
    // is accepted but is not part of CurrentPath, which also comes without the leading one.
    ASSERT_TRUE(reg.OpenKey(Key + "\\Deeper\\Deepest\\", true));
    EXPECT_TRUE(reg.HasOpenKey());
    EXPECT_EQ(reg.CurrentPath(), Key.substr(1) + "\\Deeper\\Deepest");
    EXPECT_TRUE(reg.KeyExists(Key + "\\Deeper"));
    // Names compare without regard to case; the leading backslash is optional.
    std::string lower = Key.substr(1);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(reg.KeyExists(lower + "\\DEEPER"));
    // Replaces the open key with one that was made only as a parent of Deepest. It also leaves a
    // key open, so that the failed open below has something to close.
    EXPECT_TRUE(reg.OpenKey(lower, false));

    // A failed open still closes the key opened before.
    EXPECT_FALSE(reg.OpenKey(Key + "\\Missing", false));
    EXPECT_FALSE(reg.HasOpenKey());
    EXPECT_EQ(reg.CurrentPath(), "");
}

TEST_F(Registry, ValuesKeepTheirTypes) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("text", "5");
    reg.WriteInteger("number", -7);
    reg.WriteBool("flag", true);
    reg.WriteExpandString("expand", "%TEMP%\\x");
    // Holds the characters that a textual store has to escape (quote, backslash, line break) and
    // two bytes above 0x7F. They must come back byte for byte.
    const std::string awkward = "quote \" backslash \\ line\nbreak caf\xC3\xA9";
    reg.WriteString("awkward", awkward);
    reg.WriteString("empty", "");
    // The explicit length 5 keeps the zero inside the string; built from the literal alone, the
    // string would already end at "ab" and the cut on reading would go untested.
    reg.WriteString("zero", std::string("ab\0cd", 5));

    // The first accessor keeps its key open meanwhile, so the values must be visible without a
    // CloseKey.
    TRegistry other;  // a second accessor sees what the first wrote
    ASSERT_TRUE(other.OpenKey(Key, false));
    EXPECT_EQ(other.ReadString("text"), "5");
    EXPECT_EQ(other.ReadInteger("number"), -7);
    EXPECT_TRUE(other.ReadBool("flag"));
    EXPECT_EQ(other.ReadString("expand"), "%TEMP%\\x");  // not expanded
    EXPECT_EQ(other.ReadString("awkward"), awkward);
    EXPECT_EQ(other.ReadString("empty"), "");
    EXPECT_EQ(other.ReadString("zero"), "ab");  // a text ends at its first zero
    EXPECT_EQ(other.ReadString("TEXT"), "5");

    EXPECT_EQ(other.GetDataType("text"), TRegDataType::String);
    EXPECT_EQ(other.GetDataType("expand"), TRegDataType::ExpandString);
    EXPECT_EQ(other.GetDataType("number"), TRegDataType::Integer);
    EXPECT_EQ(other.GetDataType("missing"), TRegDataType::None);
    EXPECT_TRUE(other.ValueExists("flag"));
    EXPECT_FALSE(other.ValueExists("missing"));

    // Overwriting replaces the type as well.
    reg.WriteInteger("text", 5);
    EXPECT_EQ(other.ReadInteger("text"), 5);
}

TEST_F(Registry, ReadsAndWritesThatFailAreRegistryErrors) {
    TRegistry reg;
    // With no key open, reads and writes throw, while DeleteValue further down just answers false.
    EXPECT_THROW(reg.ReadString("x"), ERegistryException);  // no key open
    EXPECT_THROW(reg.ReadInteger("x"), ERegistryException);
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("x"));

    ASSERT_TRUE(reg.OpenKey(Key, true));
    reg.WriteString("text", "1");
    reg.WriteInteger("number", 1);
    EXPECT_EQ(reg.ReadString("missing"), "");  // a missing text reads as empty text
    EXPECT_THROW(reg.ReadInteger("missing"), ERegistryException);
    // The value is the text "1". It is not converted: the stored type decides, not what the text
    // looks like.
    EXPECT_THROW(reg.ReadBool("text"), ERegistryException);
    // Caught by hand because the message is examined too: it must name the value. FAIL() ends the
    // test if nothing was thrown.
    try {
        reg.ReadString("number");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_NE(e.Message().find("number"), std::string::npos) << e.Message();
    }

    EXPECT_TRUE(reg.DeleteValue("number"));
    EXPECT_FALSE(reg.DeleteValue("number"));
    EXPECT_FALSE(reg.ValueExists("number"));
}

TEST_F(Registry, DeleteKeyTakesTheWholeTree) {
    TRegistry reg;
    // The tree is three levels deep with values at two of them, so a delete that takes only empty
    // keys or only direct children would fail here.
    ASSERT_TRUE(reg.OpenKey(Key + "\\A\\B\\C", true));
    reg.WriteString("deep", "x");
    ASSERT_TRUE(reg.OpenKey(Key + "\\A", false));
    reg.WriteInteger("shallow", 1);
    ASSERT_TRUE(reg.OpenKey(Key + "\\Sibling", true));
    reg.CloseKey();

    // Works with no key open, since the path is complete, and finds A under the name "a". The
    // second delete below answers false because nothing is left to remove.
    EXPECT_TRUE(reg.DeleteKey(Key + "\\a"));
    EXPECT_FALSE(reg.KeyExists(Key + "\\A"));
    EXPECT_FALSE(reg.KeyExists(Key + "\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists(Key + "\\Sibling"));
    EXPECT_FALSE(reg.DeleteKey(Key + "\\A"));
    EXPECT_FALSE(reg.DeleteKey("\\"));  // never the root
}

TEST_F(Registry, ClassesRootIsASeparateTree) {
    const std::string command = RegistrySandbox::ClassesKey() + "\\shell\\pack\\command\\";
    TRegistry classes(TRegRoot::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey(command, true));
    classes.WriteString("", "veldrin \"%1\"");  // the key's default value
    classes.CloseKey();

    TRegistry user;
    // The same path under the default root, CurrentUser, does not exist, so the write above went
    // to the other tree alone.
    EXPECT_FALSE(user.KeyExists(command));
    user.SetRootKey(TRegRoot::ClassesRoot);
    ASSERT_TRUE(user.OpenKey(command, false));
    EXPECT_EQ(user.ReadString(""), "veldrin \"%1\"");
    user.SetRootKey(TRegRoot::CurrentUser);  // closes the key
    EXPECT_FALSE(user.HasOpenKey());
}
