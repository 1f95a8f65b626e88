// The edits of a mimeapps.list: one program on one type's line of "Added Associations", every
// other byte of the user's file kept.
#include <gtest/gtest.h>

#include "shell/MimeAppsList.h"

namespace {

// Feeds whole list texts to AddAssociation, RemoveAssociation and DefaultPrograms and compares the
// returned text byte for byte; no file is involved. Adding and removing are tested as a pair, each
// removal starting from the text the addition produced. The inputs lean on what a loose search
// would get wrong: other groups, types or programs whose names contain the wanted one, blanks
// around the equals sign and missing final separators.
constexpr const char* Type = "inode/directory";
constexpr const char* Id = "veldrin-pack-folder.desktop";

TEST(MimeAppsList, AddsAtTheEndOfTheTypesListAndRemovesOnlyThat) {
    struct {
        const char* what;
        std::string before;
        std::string added;
    } cases[] = {
        {"no file", "", "[Added Associations]\ninode/directory=veldrin-pack-folder.desktop;\n"},
        {"other groups only, last line without a line break",
         "[Default Applications]\ntext/plain=gedit.desktop;",
         "[Default Applications]\ntext/plain=gedit.desktop;\n"
         "[Added Associations]\ninode/directory=veldrin-pack-folder.desktop;\n"},
        {"the group with other types, then another group",
         "# mine\n[Added Associations]\ntext/plain=vim.desktop;\n\n[Removed Associations]\n"
         "inode/directory=x.desktop;\n",
         "# mine\n[Added Associations]\ntext/plain=vim.desktop;\n"
         "inode/directory=veldrin-pack-folder.desktop;\n\n[Removed Associations]\n"
         "inode/directory=x.desktop;\n"},
        {"the type's line, blanks around the '=' and no final ';'",
         "[Added Associations]\ninode/directory = files.desktop;thunar.desktop\n",
         "[Added Associations]\ninode/directory = "
         "files.desktop;thunar.desktop;veldrin-pack-folder.desktop;\n"},
        {"a longer type that begins the same",
         "[Added Associations]\ninode/directory-x=a.desktop;\n",
         "[Added Associations]\ninode/directory-x=a.desktop;\n"
         "inode/directory=veldrin-pack-folder.desktop;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new line goes straight after the group's last entry, before the blank line that parts
        // it from the next group. A missing group is made at the end of the text.
        std::string added = shell::AddAssociation(c.before, Type, Id);
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(shell::AddAssociation(added, Type, Id), added);  // listed once
        std::string removed = shell::RemoveAssociation(added, Type, Id);
        // The line made at registration goes whole; a line of the user's loses only the program.
        if (c.before.find("inode/directory =") != std::string::npos) {
            // One byte stays different: the ';' that closed the user's list when the program was
            // added is kept.
            EXPECT_EQ(removed,
                      "[Added Associations]\ninode/directory = files.desktop;thunar.desktop;\n");
        } else {
            // An added line break stays as well, so "text/plain=gedit.desktop;" comes back with
            // one at its end. A group heading made for the program goes with its line, which is
            // why empty text ends up empty again.
            EXPECT_EQ(removed,
                      c.before.empty() || c.before.back() == '\n' ? c.before : c.before + "\n");
        }
    }
}

TEST(MimeAppsList, RemovesNothingElse) {
    // Another group's line for the type, and a program whose name contains this one's.
    std::string text =
        "[Removed Associations]\ninode/directory=veldrin-pack-folder.desktop;\n"
        "[Added Associations]\ninode/directory=old-veldrin-pack-folder.desktop;\n";
    // The second id contains the wanted one from its fifth character on, so entries have to be
    // compared whole.
    EXPECT_EQ(shell::RemoveAssociation(text, Type, Id), text);
    EXPECT_EQ(shell::RemoveAssociation("", Type, Id), "");
}

TEST(MimeAppsList, TheDefaultProgramsOfAType) {
    std::string text =
        "[Added Associations]\ninode/directory=veldrin-pack-folder.desktop;\n"
        "[Default Applications]\ninode/directory-x=a.desktop\n"
        "inode/directory = org.gnome.Nautilus.desktop;nemo.desktop\n";
    // The line for inode/directory-x must not count. The programs come back in the order of the
    // list, without the blanks around the equals sign.
    EXPECT_EQ(shell::DefaultPrograms(text, Type),
              (std::vector<std::string>{"org.gnome.Nautilus.desktop", "nemo.desktop"}));
    // An added association says what is offered, not what is the default, so it yields nothing
    // here.
    EXPECT_EQ(shell::DefaultPrograms("[Added Associations]\ninode/directory=a.desktop;\n", Type),
              std::vector<std::string>{});
}

}  // namespace
