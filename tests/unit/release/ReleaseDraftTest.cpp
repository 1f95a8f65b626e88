#include "release/ReleaseDraft.h"

#include <gtest/gtest.h>

#include "../platform/TempFolder.h"
#include "platform/Files.h"

namespace {

// Every byte but the line breaks, empty lines and empty values at the ends, a folder made on
// the way; a file that is missing or damaged reads as no draft.
TEST(TReleaseDraft, ComesBackAsItWasWritten) {
    TempFolder temp;
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        if (c != '\n' && c != '\r') bytes += static_cast<char>(c);
    TReleaseDraft draft;
    draft.tags = {{"Release-Name", "Some \"Great\" Game"}, {"Disks", ""}, {"", ""}};
    draft.releaseNotes = {"", "notes", ""};
    draft.installNotes = {};
    draft.nfo = {bytes, "\xDB\xDB\xB0"};
    draft.fileIdDiz = {""};
    draft.targetFolder = "Some.Great.Game-CVT";
    draft.outerFiles = "cvt-sg";
    draft.sourceFolder = "/src/with space/\xC3\xA9";
    const std::string path = ReleaseDraftPath(temp / "new" + files::PathDelim);
    WriteReleaseDraft(path, draft);
    EXPECT_EQ(ReadReleaseDraft(path), draft);

    files::WriteFileAtomically(path, "[not a hive");
    EXPECT_EQ(ReadReleaseDraft(path), std::nullopt);
    EXPECT_EQ(ReadReleaseDraft(temp / "missing.reg"), std::nullopt);
}

}  // namespace
