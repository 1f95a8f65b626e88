// An inner build with Debian's arj, stopped from another thread while arj cuts the volumes: the
// build runs on a thread of its own, as the window runs it, and the stop is an atomic flag that
// OnWaiting reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "PackagingFakes.h"
#include "packaging/InnerBuild.h"
#include "packaging/TableCompression.h"

namespace {

const std::string Sep(1, files::PathDelim);

// Text that arj's best method takes seconds over: letters of a 64-letter alphabet, as random as
// base64, written in pieces.
void WriteSlowSource(const std::string& path, std::size_t bytes) {
    static const char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::string piece(1 << 20, '\0');
    for (std::size_t written = 0; written < bytes; written += piece.size()) {
        for (char& c : piece) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;  // xorshift
            c = Alphabet[state & 63];
        }
        ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), out), piece.size());
    }
    ASSERT_EQ(std::fclose(out), 0);
}

// The names of the files in `folder`, sorted.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const files::TDirEntry& entry : files::ListDirectory(folder)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(InnerBuildStop, ArjStoppedFromAnotherThreadLeavesTheFolderAsItWas) {
    if (!process::FindProgram("arj")) GTEST_SKIP() << "arj is not installed";
    TempFolder temp;
    ASSERT_TRUE(files::ForceDirectories(temp / "src"));
    WriteSlowSource(temp / "src" + Sep + "data.txt", 100u << 20);
    // The user's file and one under a later volume's name, there before the run; two files,
    // so that the folder is not taken for an earlier run's volumes.
    const std::string release = temp / "release" + Sep;
    ASSERT_TRUE(files::ForceDirectories(release));
    files::WriteFileAtomically(release + "readme.txt", "the user's own");
    files::WriteFileAtomically(release + "cvt-dr.a90", "not this run's");

    FakeStatus status;
    TTableCompression arj(ArchiverTable("arj"), status);
    std::atomic<bool> stop{false};
    std::atomic<int> volumesSeen{0};
    std::vector<int> counts;  // the build thread's alone until it is joined
    arj.OnWaiting = [&](const TArchiverWait& wait) {
        counts.push_back(wait.volumes);
        volumesSeen.store(wait.volumes);
        return !stop.load();
    };
    const TInnerBuildRequest request{temp.Path(), "release", "cvt-dr", temp / "src",
                                     "",          0,         1,        true};
    TInnerOutcome outcome;
    std::atomic<bool> done{false};
    std::thread build([&] {
        outcome = BuildInnerPackage(arj, request, [](const std::string&, bool) { return true; });
        done.store(true);
    });
    // Stopped once a volume is counted, long before arj would be done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (volumesSeen.load() == 0 && !done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopped = std::chrono::steady_clock::now();
    stop.store(true);
    build.join();
    // The build returns once arj has been reaped.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));

    ASSERT_EQ(outcome.kind, TInnerOutcome::Kind::Stopped) << outcome.run.Describe();
    EXPECT_TRUE(outcome.run.stopped);
    EXPECT_EQ(outcome.run.Describe(), "arj: stopped");
    EXPECT_EQ(outcome.volumes, 0);
    EXPECT_EQ(InnerOutcomeText(outcome).rfind("Stopped", 0), 0u);
    EXPECT_FALSE(arj.isGenerated());
    EXPECT_EQ(Listed(release), (std::vector<std::string>{"cvt-dr.a90", "readme.txt"}));
    EXPECT_EQ(files::ReadFileBytes(release + "readme.txt"), "the user's own");
    EXPECT_EQ(files::ReadFileBytes(release + "cvt-dr.a90"), "not this run's");
    // Counted as they came: from none, rising, and some before the stop.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 0);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_GT(counts.back(), 0);
}
