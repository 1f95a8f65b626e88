/*
 * Checks that replacing a file happens as a whole or not at all. A TAtomicFile holds a temporary
 * file beside its target, filled through Write or through its path, and a commit puts it in the
 * target's place; dropped without one, it vanishes. WriteFileAtomically does all this in one call.
 * Failures are forced through a global fault hook, which FailStep sets and clears. The tests then
 * compare both the target's bytes and the folder's full listing, so that a leftover temporary file
 * shows.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "TempFolder.h"
#include "platform/Exception.h"
#include "platform/Files.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace files;

namespace {

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const TDirEntry& entry : ListDirectory(folder)) names.push_back(entry.name);
    // Sorted so that the comparisons do not depend on the order in which the system lists a
    // folder.
    std::sort(names.begin(), names.end());
    return names;
}

// Global because the hook's lambda captures nothing and has to find the step here.
TAtomicStep failing;

// Fails the one step named by `failing` for as long as it is set.
struct FailStep {
    explicit FailStep(TAtomicStep step) {
        failing = step;
        SetAtomicFaultHook([](TAtomicStep step, const std::string&) { return step == failing; });
    }
    // Runs on every way out of the scope, so a failed assertion cannot leave the hook set for
    // later tests.
    ~FailStep() { SetAtomicFaultHook(nullptr); }
};

}  // namespace

TEST(AtomicFile, FailureAtEveryStepLeavesTheTargetAndNoTemporaryFile) {
    // The length is given because of the zero byte; without it the string would end after "old".
    const std::string old("old\0bytes\r\n", 11);
    for (const TAtomicStep step :
         {TAtomicStep::Create, TAtomicStep::Write, TAtomicStep::Flush, TAtomicStep::Rename}) {
        SCOPED_TRACE(int(step));
        TempFolder temp;
        const std::string target = temp / "target.bin";
        // Written before the hook is set, so there is an old content to lose.
        WriteFileAtomically(target, old);
        {
            FailStep fail(step);
            try {
                WriteFileAtomically(target, "new content");
                // Returns from the test without throwing, so the handler below does not catch it.
                FAIL() << "no failure reported";
            } catch (const Exception& e) {
                // The reason is the system's, and the message names the target.
                EXPECT_NE(e.Message().find(target), std::string::npos) << e.Message();
                // Holds both ways: a failed creation throws EFCreateError, and no other step does.
                EXPECT_EQ(step == TAtomicStep::Create,
                          dynamic_cast<const EFCreateError*>(&e) != nullptr);
            }
            // The same failure with no target there before; the listing below shows that no
            // new.bin came into being.
            EXPECT_THROW(WriteFileAtomically(temp / "new.bin", "x"), Exception);
        }
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"target.bin"});
    }
}

TEST(AtomicFile, DroppedUncommittedLeavesTheTarget) {
    TempFolder temp;
    const std::string target = temp / "kept";
    WriteFileAtomically(target, "kept");
    {
        TAtomicFile file(target);
        file.Write("lost");
        // In the target's own folder, so the final rename stays within one file system.
        EXPECT_EQ(ExtractFilePath(file.Path()), temp.Path());
        EXPECT_TRUE(FileExists(file.Path()));
    }
    EXPECT_EQ(ReadFileBytes(target), "kept");
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"kept"});
}

TEST(AtomicFile, WrittenThroughItsPathByAnotherHandle) {
    // The zip writer writes the temporary file through a stream of its own.
    TempFolder temp;
    const std::string target = temp / "archive";
    WriteFileAtomically(target, "old");
    TAtomicFile file(target);
    // Closes at the end of the statement, so all bytes have been handed over before Commit.
    std::ofstream(file.Path(), std::ios::binary) << "written elsewhere";
    file.Commit();
    EXPECT_EQ(ReadFileBytes(target), "written elsewhere");
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"archive"});
}

TEST(AtomicFile, CommitIfAbsentKeepsAFileThatAppeared) {
    TempFolder temp;
    const std::string target = temp / "default.nfo";
    TAtomicFile first(target);
    first.Write("default");
    // Two temporary files for one target exist at once, so their names must differ.
    TAtomicFile second(target);
    second.Write("other");
    EXPECT_TRUE(first.CommitIfAbsent());
    // Losing to an existing target is a result, not an exception.
    EXPECT_FALSE(second.CommitIfAbsent());
    EXPECT_EQ(ReadFileBytes(target), "default");
    // Both objects are still alive here, so the refused commit must itself have removed its
    // temporary file.
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"default.nfo"});
}

TEST(AtomicFile, TargetOpenForReadingIsReplacedOrReportedAndNothingIsLost) {
    // Linux always replaces it; Windows replaces it only when the reader shares deletion, and
    // otherwise says so.
    TempFolder temp;
    const std::string target = temp / "open.txt";
    WriteFileAtomically(target, "old");
    {
        std::ifstream reader(target, std::ios::binary);
        ASSERT_TRUE(reader.is_open());
        bool replaced = true;
        try {
            WriteFileAtomically(target, "new");
        } catch (const EInOutError& e) {
            replaced = false;
            EXPECT_NE(e.Message().find(target), std::string::npos) << e.Message();
        }
        // Either outcome passes; the test report records which one it was.
        RecordProperty("outcome", replaced ? "replaced" : "reported");
        EXPECT_EQ(ReadFileBytes(target), replaced ? "new" : "old");
        // The open reader keeps the old contents even when the name already leads to the new file.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old");
        EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"open.txt"});
    }
    // With the reader closed, the replacement has to succeed on every platform.
    WriteFileAtomically(target, "new");
    EXPECT_EQ(ReadFileBytes(target), "new");
}

#ifndef _WIN32
TEST(AtomicFile, ReplacedFileKeepsItsPermissions) {
    TempFolder temp;
    const std::string target = temp / "script";
    WriteFileAtomically(target, "#!/bin/sh\n");
    // A mode with execute bits, which a newly created file would not normally have, so it must
    // have been carried over.
    ASSERT_EQ(chmod(target.c_str(), 0751), 0);
    WriteFileAtomically(target, "#!/bin/sh\necho\n");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
}
#endif
