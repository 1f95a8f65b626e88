// Updating archives made by other tools, and updates that fail: whatever goes wrong, the old
// archive stays byte for byte as it was and no temporary file is left beside it.
#include <gtest/gtest.h>

#include <filesystem>

#include "ZipWriterTestSupport.h"
#include "platform/Exception.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#endif

using namespace ziptest;

namespace {

using Names = std::vector<std::string>;

// An archive made by another tool from a.txt, b.txt (comment "second") and c.bin.
struct Maker {
    const char* what;
    const char* tool;
    const char* command;  // run in the source folder, makes ../in.zip
    bool entryComments;
};

const char* const PythonMaker = R"(python3 -c "
import zipfile
with zipfile.ZipFile('../in.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for n in ('a.txt', 'b.txt', 'c.bin'):
        i = zipfile.ZipInfo(n, (2020, 5, 17, 10, 20, 30))
        i.compress_type = zipfile.ZIP_DEFLATED
        i.comment = b'comment of ' + n.encode()
        z.writestr(i, open(n, 'rb').read())
    z.comment = b'made by Python'
")";

const Maker Makers[] = {
    {"Info-ZIP", "zip", "echo 'made by Info-ZIP' | zip -q -z ../in.zip a.txt b.txt c.bin", false},
    {"Info-ZIP with data descriptors", "zip",
     "echo 'made by Info-ZIP' | zip -q -fd -z ../in.zip a.txt b.txt c.bin", false},
    {"7-Zip", "7z", "7z a -tzip ../in.zip a.txt b.txt c.bin", false},
    {"Python", "python3", PythonMaker, true},
};

class ZipUpdate : public WriterFixture {
protected:
    // Makes the source files and the other tool's archive; false when the tool is missing.
    bool MakeArchive(const Maker& maker) {
        if (!HaveTool(maker.tool)) return false;
        a = dir.Write("src/a.txt", std::string(5000, 'a') + "\n");
        dir.Write("src/b.txt", "old b\n");
        c = Pseudorandom(70000, 7);
        dir.Write("src/c.bin", c);
        archive = dir.Path("in.zip");
        EXPECT_TRUE(ziptest::Run("cd " + Quote(dir.Path("src")) + " && " + maker.command))
            << maker.what;
        a = ReadAll(a);
        return true;
    }

    std::string a, c, archive;
};

TEST_F(ZipUpdate, ArchivesOfOtherToolsKeepTheirEntriesAndComments) {
    for (const Maker& maker : Makers) {
        SCOPED_TRACE(maker.what);
        if (!MakeArchive(maker)) {
            std::cout << "[   NOTE   ] " << maker.tool << " is not installed; " << maker.what
                      << " is left out\n";
            continue;
        }
        const std::string archiveComment =
            maker.entryComments ? "made by Python" : "made by Info-ZIP";
        const bool infoZip = std::string(maker.tool) == "zip";
        const auto comment = [&](const char* name) {
            return maker.entryComments ? std::string("comment of ") + name : std::string();
        };
        Put("b.txt", "new b, longer than before\n");
        EXPECT_EQ(Zip(archive, {"b.txt"}), 1);
        EXPECT_TRUE(ReadersAccept(
            archive,
            {{"a.txt", a, comment("a.txt")},
             {"b.txt", "new b, longer than before\n"},  // a new entry, without the old comment
             {"c.bin", c, comment("c.bin")}},
            infoZip || maker.entryComments ? archiveComment : ""));
        // The archive the writer made is updated again just as well.
        Put("a.txt", "new a\n");
        EXPECT_EQ(Zip(archive, {"a.txt"}), 1);
        EXPECT_EQ(EntryNames(archive), (Names{"a.txt", "b.txt", "c.bin"}));
        EXPECT_TRUE(Leftovers(dir.Dir()).empty());
        std::filesystem::remove_all(dir.Path("src"));
        std::filesystem::remove(archive);
    }
}

// Runs an update that must fail and checks that nothing changed.
template <typename Error>
void ExpectFailedUpdateLeavesArchive(const std::function<int()>& update, const std::string& archive,
                                     const std::string& mention) {
    const bool existed = files::FileExists(archive);
    const std::string before = existed ? ReadAll(archive) : std::string();
    try {
        update();
        ADD_FAILURE() << "the update did not fail";
    } catch (const Error& e) {
        if (!mention.empty()) {
            EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(files::FileExists(archive), existed);
    if (existed) {
        EXPECT_TRUE(ReadAll(archive) == before) << "the archive changed";
    }
    EXPECT_TRUE(Leftovers(files::ExtractFilePath(archive)).empty());
}

TEST_F(ZipUpdate, EntriesOutsideTheArchiveOrInZip64FormAreRefused) {
    archive = dir.Path("in.zip");
    std::vector<FixtureEntry> entries = {
        {"a.txt", "aaaa", ""}, {"b.txt", "bbbb", ""}, {"c.txt", "cccc", ""}};
    std::vector<std::uint32_t> central;
    BuildStoredArchive(archive, entries, "", &central);
    const std::string good = ReadAll(archive);
    Put("a.txt", "new");
    struct Damage {
        const char* what;
        std::size_t field;  // offset inside c.txt's central record
        std::uint32_t value;
        const char* mention;
    };
    for (const Damage& d :
         {Damage{"compressed size past the end", 20, 1000000, "outside the archive"},
          Damage{"offset past the end", 42, 900000, "outside the archive"},
          Damage{"ZIP64 size marker", 20, 0xFFFFFFFF, "ZIP64"},
          Damage{"offset of no local header", 42, 3, "no local header"}}) {
        SCOPED_TRACE(d.what);
        std::string bytes = good;
        Patch32(bytes, central[2] + d.field, d.value);
        WriteAll(archive, bytes);
        zip.SetZipName("");
        ExpectFailedUpdateLeavesArchive<EZipFormatError>([&] { return Zip(archive, {"a.txt"}); },
                                                         archive, "\"c.txt\"");
        try {
            Zip(archive, {"a.txt"});
        } catch (const EZipFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(d.mention), std::string::npos) << e.what();
        }
    }
}

// A file stream that refuses the Nth write, or any byte past a limit.
class FaultyStream : public TBufferedFileStream {
public:
    FaultyStream(const std::string& path, int failAt)
        : TBufferedFileStream(path, fmCreate), failAt_(failAt) {}
    std::size_t Write(const void* buffer, std::size_t count) override {
        if (++writes_ == failAt_) return 0;
        return TBufferedFileStream::Write(buffer, count);
    }

private:
    int failAt_;
    int writes_ = 0;
};

class FaultyWriter : public TZipWriter {
public:
    int failAt = 0;

protected:
    std::unique_ptr<TBufferStream> CreateOutputStream(const std::string& path) override {
        return std::make_unique<FaultyStream>(path, failAt);
    }
};

TEST_F(ZipUpdate, WriteFailingAtEveryPointLeavesTheArchiveAsItWas) {
    Put("a.txt", std::string(3000, 'a'));
    Put("b.bin", Pseudorandom(5000, 3));
    Put("c.txt", "");
    const std::string archive = rel + "f.zip";
    const std::string fresh = rel + "new.zip";
    ASSERT_EQ(Zip(archive, {"a.txt", "b.bin", "c.txt"}), 3);
    Put("d.txt", "added");

    for (const std::string& target : {archive, fresh}) {
        SCOPED_TRACE(target);
        FaultyWriter writer;
        writer.SetRootDir(rel);
        writer.SetZipAction(zaReplace);
        writer.SetZipName(target);
        int failures = 0;
        for (writer.failAt = 1; writer.failAt < 1000; ++writer.failAt) {
            const std::string before = files::FileExists(target) ? ReadAll(target) : std::string();
            writer.FilesList() = {"b.bin", "d.txt"};
            try {
                writer.ZipFiles();
                break;
            } catch (const EStreamError&) {
                ++failures;
            }
            EXPECT_EQ(files::FileExists(target), target == archive);
            if (target == archive) {
                ASSERT_TRUE(ReadAll(target) == before) << "write " << writer.failAt;
            }
            ASSERT_TRUE(Leftovers(rel).empty()) << "write " << writer.failAt;
            ASSERT_EQ(writer.EntryCount(), target == archive ? 3 : 0);
        }
        EXPECT_GT(failures, 5);
        if (target == archive)
            EXPECT_TRUE(ReadersAccept(target, {{"a.txt", std::string(3000, 'a')},
                                               {"b.bin", Pseudorandom(5000, 3)},
                                               {"c.txt", ""},
                                               {"d.txt", "added"}}));
        else
            EXPECT_TRUE(
                ReadersAccept(target, {{"b.bin", Pseudorandom(5000, 3)}, {"d.txt", "added"}}));
    }
}

#ifndef _WIN32
TEST_F(ZipUpdate, SourceThatCannotBeReadEndsTheUpdate) {
    // /proc/self/mem opens, but reading its first page fails.
    Put("a.txt", "a");
    const std::string archive = rel + "r.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    ExpectFailedUpdateLeavesArchive<EInOutError>(
        [&] {
            return Zip(archive, {"a.txt", "/proc/self/mem"});
        },
        archive, "/proc/self/mem");
    ExpectFailedUpdateLeavesArchive<EInOutError>(
        [&] { return Zip(rel + "new.zip", {"/proc/self/mem"}); }, rel + "new.zip", "");
}

TEST_F(ZipUpdate, FullDiskNamesTheArchiveAndTheReasonAndLeavesItAsItWas) {
    Put("a.txt", "a");
    Put("big.bin", Pseudorandom(3 << 20, 9));
    const std::string archive = rel + "d.zip";
    ASSERT_EQ(Zip(archive, {"a.txt"}), 1);
    const std::string before = ReadAll(archive);
    for (const std::string& target : {archive, rel + "new.zip"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The disk is full once the file reaches 1 MiB.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            int status = 3;
            try {
                Zip(target, {"a.txt", "big.bin"});
                status = 1;
            } catch (const EInOutError& e) {
                const std::string message = e.what();
                status =
                    message == "Cannot write \"" + target + "\": " + std::strerror(EFBIG) ? 0 : 4;
            } catch (...) {
                status = 2;
            }
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: another error, 4: another message";
    }
    EXPECT_TRUE(ReadAll(archive) == before);
    EXPECT_FALSE(files::FileExists(rel + "new.zip"));
    EXPECT_TRUE(Leftovers(rel).empty());
}
#endif

}  // namespace
