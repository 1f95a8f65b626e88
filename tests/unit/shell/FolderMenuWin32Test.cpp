// The folder menu entry on Windows: the two keys of the shell verb, their removal, the user's own
// classes when the machine's refuse the write, and a start the way the shell makes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/TempFolder.h"
#include "ArgumentProbe.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/RegistryBackend.h"
#include "shell/FolderMenu.h"

namespace {

// Writes the folder verb into the real registry and reads it back, first below HKEY_CLASSES_ROOT
// and then, when that refuses, below the user's own classes. Refusals come from RefusingBackend,
// which passes reads to the real registry and blocks writes; SetRegistryBackendFactory puts it in
// place and nullptr takes it out again. The fixture removes the verb before and after each test,
// so the tests do not depend on their order. The last test starts the registered command and reads
// back what the argument probe received.
constexpr const char* MachineVerb = "\\Directory\\shell\\pack";
// Windows shows HKEY_CLASSES_ROOT as a merged view of the machine's and the user's classes, so a
// verb written here can be seen through MachineVerb too.
constexpr const char* UserVerb = "\\Software\\Classes\\Directory\\shell\\pack";

// The system as a user without administrator rights meets it: keys below HKEY_CLASSES_ROOT can
// be neither created, written nor deleted. With `refuseUser` the user's own keys refuse too.
template <bool refuseUser>
class RefusingBackend final : public TRegistry::Backend {
public:
    bool Open(TRegRoot root, const std::string& path, bool create) override {
        // Set and DeleteValue are not told the root, so the answer is kept here for them until the
        // next Open.
        refusing_ = Refused(root);
        // Opening for reading still works below a refused root, as it does for a user without
        // rights; only creating fails here.
        if (create && refusing_) return false;
        return real_->Open(root, path, create);
    }
    void Close() override { real_->Close(); }
    bool KeyExists(TRegRoot root, const std::string& path) override {
        return real_->KeyExists(root, path);
    }
    bool DeleteKey(TRegRoot root, const std::string& path) override {
        // The refusal is tested first, so the real key is not touched when it applies.
        return !Refused(root) && real_->DeleteKey(root, path);
    }
    std::optional<TRegValue> Query(const std::string& name) override { return real_->Query(name); }
    bool Set(const std::string& name, const TRegValue& value) override {
        return !refusing_ && real_->Set(name, value);
    }
    bool DeleteValue(const std::string& name) override {
        return !refusing_ && real_->DeleteValue(name);
    }

    static std::unique_ptr<TRegistry::Backend> Make() {
        return std::make_unique<RefusingBackend>();
    }

private:
    // With `refuseUser` every root is refused, not only the current user's.
    static bool Refused(TRegRoot root) { return root == TRegRoot::ClassesRoot || refuseUser; }
    std::unique_ptr<TRegistry::Backend> real_ = MakeRegistryBackend();
    bool refusing_ = false;
};

class FolderMenuWin32 : public testing::Test {
protected:
    // Clears what an interrupted run may have left, since the keys outlive the process.
    FolderMenuWin32() { shell::Unregister(); }
    ~FolderMenuWin32() override {
        // The real backend has to be back first: the refusing one would block the removal on the
        // next line.
        SetRegistryBackendFactory(nullptr);
        shell::Unregister();
    }

    // The default value of `key`, or nothing when the key is missing.
    static std::optional<std::string> Default(TRegRoot root, const std::string& key) {
        TRegistry registry(root);
        // False means the key is not created, so looking for it cannot bring it into being.
        if (!registry.OpenKey(key, false)) return std::nullopt;
        return registry.ReadString("");
    }
    static bool Exists(TRegRoot root, const std::string& key) {
        return TRegistry(root).KeyExists(key);
    }
};

TEST_F(FolderMenuWin32, TheVerbAndItsCommandQuoteTheProgramAndTheFolder) {
    shell::Register("C:\\Program Files\\Veldrin Tools\\packer.exe");
    EXPECT_EQ(Default(TRegRoot::ClassesRoot, MachineVerb), "Pack folder using Veldrin...");
    // Both parts need their own quotes: the program's path has blanks, and so may the folder that
    // takes the place of %1.
    EXPECT_EQ(Default(TRegRoot::ClassesRoot, std::string(MachineVerb) + "\\command"),
              "\"C:\\Program Files\\Veldrin Tools\\packer.exe\" \"%1\"");

    shell::Register("D:\\Moved\\packer.exe");  // follows the program
    EXPECT_EQ(Default(TRegRoot::ClassesRoot, std::string(MachineVerb) + "\\command"),
              "\"D:\\Moved\\packer.exe\" \"%1\"");
}

TEST_F(FolderMenuWin32, UnregisterTwiceIsSilent) {
    shell::Register("C:\\Tools\\packer.exe");
    // Gives the removal something to remove; otherwise the checks below would pass on an empty
    // registry.
    ASSERT_TRUE(Exists(TRegRoot::ClassesRoot, MachineVerb));
    EXPECT_NO_THROW(shell::Unregister());
    EXPECT_FALSE(Exists(TRegRoot::ClassesRoot, MachineVerb));
    EXPECT_NO_THROW(shell::Unregister());
    EXPECT_FALSE(Exists(TRegRoot::ClassesRoot, MachineVerb));
    EXPECT_FALSE(Exists(TRegRoot::CurrentUser, UserVerb));
}

TEST_F(FolderMenuWin32, WithoutRightsToTheClassesRootTheUserClassesTakeTheKeys) {
    SetRegistryBackendFactory(RefusingBackend<false>::Make);
    // A refusal at the first place is no error as long as the second one takes the keys.
    EXPECT_NO_THROW(shell::Register("C:\\Program Files\\Veldrin\\packer.exe"));
    EXPECT_EQ(Default(TRegRoot::CurrentUser, UserVerb), "Pack folder using Veldrin...");
    EXPECT_EQ(Default(TRegRoot::CurrentUser, std::string(UserVerb) + "\\command"),
              "\"C:\\Program Files\\Veldrin\\packer.exe\" \"%1\"");

    // The refused delete below HKEY_CLASSES_ROOT must not keep the user's keys from being removed.
    shell::Unregister();  // still without those rights
    SetRegistryBackendFactory(nullptr);
    EXPECT_FALSE(Exists(TRegRoot::CurrentUser, UserVerb));
    // Through the merged view this would also show a verb left in either place.
    EXPECT_FALSE(Exists(TRegRoot::ClassesRoot, MachineVerb));
}

TEST_F(FolderMenuWin32, WhenBothPlacesRefuseTheRegistryErrorNamesThem) {
    SetRegistryBackendFactory(RefusingBackend<true>::Make);
    try {
        shell::Register("C:\\Tools\\packer.exe");
        ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
        // The user has to learn of both attempts, so one message carries both full key paths.
        EXPECT_NE(e.Message().find("HKEY_CLASSES_ROOT\\Directory\\shell\\pack"), std::string::npos)
            << e.Message();
        EXPECT_NE(e.Message().find("HKEY_CURRENT_USER\\Software\\Classes\\Directory\\shell\\pack"),
                  std::string::npos)
            << e.Message();
    }
    SetRegistryBackendFactory(nullptr);
    // A failed registration must leave no half-made key in either place.
    EXPECT_FALSE(Exists(TRegRoot::ClassesRoot, MachineVerb));
    EXPECT_FALSE(Exists(TRegRoot::CurrentUser, UserVerb));
}

// The shell puts the folder's path in place of %1 and starts the command line.
TEST_F(FolderMenuWin32, StartedAsTheShellDoesTheProgramGetsTheFolderAsItsOneParameter) {
    TempFolder temp;
    std::string program = temp / "Veldrin Tools\\packer probe.exe";
    std::string release = temp / "My Release Folder";
    files::ForceDirectories(temp / "Veldrin Tools");
    files::ForceDirectories(release);
    std::filesystem::copy_file(probe::Program(), program);

    shell::Register(program);
    std::string command = *Default(TRegRoot::ClassesRoot, std::string(MachineVerb) + "\\command");
    // Replaces just the two characters of %1 and leaves the quotes around them, as the shell does.
    command.replace(command.find("%1"), 2, release);
    // Has to come before the start, because a child process takes its environment from the parent
    // at that moment.
    probe::SetOutput(temp / "arguments");
    ASSERT_TRUE(
        process::RunAndWait(process::SplitCommandLine(command), temp.Path(), "Veldrin").Started());
    // Without the quotes the folder's name would arrive in pieces, split at the blanks before
    // "Release" and "Folder". Comparing the whole list also rules out extra arguments.
    EXPECT_EQ(probe::Arguments(temp / "arguments"), std::vector<std::string>{release});
}

}  // namespace
