// The folder menu entry on Windows: the preferences dialog's two buttons write and remove the
// shell verb of folders, in the test's own registry (GuiHarness.cpp).
#include <QPushButton>

#include "GuiHarness.h"
#include "dialogs/OptionForm.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "widgets/ModalRunner.h"

namespace {

class FolderMenuTest : public GuiTest {
protected:
    // Shows the preferences dialog, clicks `button` and cancels.
    void ClickAndCancel(QPushButton* TOptionForm::*button) {
        runner.script = {[&](QDialog& d) {
            (static_cast<TOptionForm&>(d).*button)->click();
            return PressCancel(d);
        }};
        RunModal(options);
    }
    // The default value of a key below HKEY_CLASSES_ROOT, or nothing when the key is missing.
    std::optional<std::string> Classes(const std::string& key) {
        TRegistry registry(TRegRoot::ClassesRoot);
        if (!registry.OpenKey(key, false)) return std::nullopt;
        return registry.ReadString("");
    }

    TOptionForm options;
};

TEST_F(FolderMenuTest, TheButtonsWriteAndRemoveTheShellVerbWhateverTheDialogsOutcome) {
    ClickAndCancel(&TOptionForm::registerButton);
    EXPECT_EQ(Classes("\\Directory\\shell\\pack"), "Pack folder using Veldrin...");
    EXPECT_EQ(Classes("\\Directory\\shell\\pack\\command"),
              "\"" + files::ProgramPath() + "\" \"%1\"");

    ClickAndCancel(&TOptionForm::unregisterButton);
    ClickAndCancel(&TOptionForm::unregisterButton);  // missing keys are no error
    EXPECT_EQ(Classes("\\Directory\\shell\\pack"), std::nullopt);
    EXPECT_EQ(Classes("\\Directory"), "");  // the class itself stays
    EXPECT_TRUE(runner.errors.empty());
}

}  // namespace
