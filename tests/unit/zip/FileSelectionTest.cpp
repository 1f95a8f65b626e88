// The folder search and the expansion of the zip writer's file list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ZipTestSupport.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "zip/DirSearch.h"
#include "zip/FileSelection.h"

#ifdef _WIN32
#include "platform/WinApi.h"
#endif

using ziptest::ScratchDir;

namespace {

// Drains one search: NextFile hands out a path per call and an empty string at the end. Exceptions
// from the constructor or from NextFile pass through, so a caller can wrap the whole call in
// EXPECT_THROW.
std::vector<std::string> SearchAll(const std::string& start, bool recurse,
                                   const std::string& mask) {
    TDirSearch search(start, recurse, mask);
    std::vector<std::string> found;
    files::TDirEntry entry{};
    for (std::string path = search.NextFile(entry); !path.empty(); path = search.NextFile(entry)) {
        EXPECT_EQ(files::ExtractFileName(path), entry.name);
        found.push_back(path);
    }
    return found;
}

// Depth first in listing order, spelled out for the test tree without masks.
void ListingOrder(const std::string& folder, std::vector<std::string>& out) {
    // Expected lists are built from the same directory listing the tests run on, so they hold
    // whatever order the file system returns. `folder` must end with a delimiter, since names are
    // appended to it directly.
    for (const files::TDirEntry& e : files::ListDirectory(folder)) {
        const std::string path = folder + e.name;
        if ((e.attributes & files::faDirectory) == 0)
            out.push_back(path);
        else if (e.name[0] != '.')
            ListingOrder(files::IncludeTrailingDelimiter(path), out);
    }
}

// Gives the file the platform's hidden state, so the search has to show that it still returns
// hidden files.
void Hide(const std::string& path) {
#ifdef _WIN32
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
#else
    (void)path;  // a leading dot hides it already
#endif
}

}  // namespace

TEST(DirSearch, DepthFirstInListingOrderSkippingDotFolders) {
    ScratchDir dir;
    for (const char* f :
         {"a.txt", "README", "z.txt", "sub/b.txt", "sub/deep/c.txt", "sub/deep/d.bin", "sub/e.txt",
          "other/f.txt", ".cache/hidden.txt", ".profile"})
        dir.Write(f, f);
    Hide(dir.Path(".profile"));

    std::vector<std::string> all;
    ListingOrder(dir.Dir(), all);
    // Ten files were written. `.profile` counts although it is hidden, because the leading dot
    // rules out folders only.
    ASSERT_EQ(all.size(), 9u);  // everything but .cache's file
    EXPECT_EQ(SearchAll(dir.Dir(), true, "*.*"), all);

    // Filtering `all` keeps its order, so the search without recursion must return the top-level
    // files in the same sequence as the recursive one.
    std::vector<std::string> top;
    for (const std::string& p : all)
        if (files::ExtractFilePath(p) == dir.Dir()) top.push_back(p);
    EXPECT_EQ(SearchAll(dir.Dir(), false, "*.*"), top);

    std::vector<std::string> txt;
    for (const std::string& p : all)
        if (files::ExtractFileExt(p) == ".txt") txt.push_back(p);
    EXPECT_EQ(SearchAll(dir.Dir(), true, "*.txt"), txt);

    // "*." selects names without an extension: README is tested as "readme.", while `.profile`
    // already has a dot with text after it.
    EXPECT_EQ(SearchAll(dir.Dir(), false, "*."), std::vector<std::string>{dir.Path("README")});
    EXPECT_EQ(SearchAll(dir.Dir(), false, ".p*"), std::vector<std::string>{dir.Path(".profile")});
    // "read?e" covers six characters, but README is tested with a dot added, and that seventh
    // character stays unmatched.
    EXPECT_TRUE(SearchAll(dir.Dir(), false, "read?e").empty());
}

TEST(DirSearch, TwentyLevelsBelowTheStartAndNoMore) {
    ScratchDir dir;
    std::string deep;
    // Builds "d1/d2/.../d20/", so bottom.txt lies in the twentieth folder below the start.
    for (int level = 1; level <= 20; ++level) deep += "d" + std::to_string(level) + "/";
    dir.Write(deep + "bottom.txt", "x");
    EXPECT_EQ(SearchAll(dir.Dir(), true, "*").size(), 1u);

    // A folder at level 21 makes the search throw rather than leave its files out silently.
    dir.Write(deep + "d21/too-deep.txt", "x");
    EXPECT_THROW(SearchAll(dir.Dir(), true, "*"), EInOutError);
    EXPECT_EQ(SearchAll(dir.Dir(), false, "*").size(), 0u);  // without recursion nothing is entered
    // The constructor itself reports a missing start folder; no NextFile call is needed.
    EXPECT_THROW(TDirSearch(dir.Path("missing"), false, "*"), EInOutError);
}

namespace {

// What one expansion yields: the rewritten list, the names reported as missing in the order of the
// reports, and the returned byte total.
struct Expansion {
    std::vector<std::string> list;
    std::vector<std::string> missing;
    std::int64_t total = 0;
};

// Both parameters are copies: ExpandFilesList rewrites the list in place, and the callback set
// here refers to the local `result`, so it must not end up in the caller's options.
Expansion Expand(std::vector<std::string> list, TFileSelectionOptions options) {
    Expansion result;
    options.OnNoSuchFile = [&](const std::string& name) { result.missing.push_back(name); };
    result.total = ExpandFilesList(list, options);
    result.list = list;
    return result;
}

// Takes the sizes from the disk, independently of the total under test. A path listed twice counts
// twice.
std::int64_t SizeSum(const std::vector<std::string>& paths) {
    std::int64_t sum = 0;
    for (const std::string& p : paths)
        sum += static_cast<std::int64_t>(std::filesystem::file_size(p));
    return sum;
}

}  // namespace

TEST(ExpandFilesList, PlainEntriesKeepTheirOrderAndMissingOnesAreReported) {
    ScratchDir dir;
    const std::string rel = dir.Path("rel") + files::PathDelim;
    dir.Write("rel/volume.a01", std::string(1000, 'v'));
    dir.Write("rel/file_id.diz", "diz");
    dir.Write("rel/sub/file_id.diz", "not this one");
    const std::string extra = dir.Write("other/extra.txt", "extra!");
    dir.MakeDir("rel/folder");

    TFileSelectionOptions options;
    options.RootDir = rel;
    options.Recurse = true;  // no effect on plain entries
    // The empty entry becomes the bare root folder, and `rel` names that folder outright, so both
    // are reported as `rel`. "folder" has a name and exists, so it stays in the list.
    const Expansion r =
        Expand({"volume.a01", "missing.nfo", "file_id.diz", extra, "", rel, "folder"}, options);
    EXPECT_EQ(r.list, (std::vector<std::string>{rel + "volume.a01", rel + "file_id.diz", extra,
                                                rel + "folder"}));
    EXPECT_EQ(r.missing, (std::vector<std::string>{rel + "missing.nfo", rel, rel}));
    // The kept folder adds nothing to the total: 1000 + 3 + 6 = 1009 bytes.
    EXPECT_EQ(r.total, SizeSum({rel + "volume.a01", rel + "file_id.diz", extra}));
}

TEST(ExpandFilesList, EntryWithAFolderPartIsTakenAgainstTheCurrentFolder) {
    ScratchDir dir;
    dir.Write("sub/a.txt", "abc");
    TFileSelectionOptions options;
    // This folder is never created, so putting RootDir before the entry would make the file
    // missing.
    options.RootDir = dir.Path("elsewhere") + files::PathDelim;
    const std::string entry = std::string("sub") + files::PathDelim + "a.txt";
    // Expand has to run while `in` is alive, because the relative entry is looked up in the
    // current folder. The entry itself comes back unchanged, still relative.
    const Expansion r = [&] {
        InCurrentFolder in(dir.Dir());
        return Expand({entry}, options);
    }();
    EXPECT_EQ(r.list, std::vector<std::string>{entry});
    EXPECT_EQ(r.total, 3);
}

TEST(ExpandFilesList, PatternsFollowThePlainEntriesAndNeverSelectTheArchive) {
    ScratchDir dir;
    const std::string root = dir.Dir();
    // Sizes follow the name lengths, so file1.txt (90 bytes) and file[1].txt (110 bytes) can be
    // told apart by the total.
    for (const char* f : {"a.txt", "b.txt", "c.bin", "out.zip", "file1.txt", "file[1].txt",
                          "sub/d.txt", "sub/e.bin"})
        dir.Write(f, std::string(std::strlen(f) * 10, 'x'));

    TFileSelectionOptions options;
    options.RootDir = root;
    options.ZipName = dir.Path("OUT.ZIP");  // letter case does not matter

    // "*.zip" finds only out.zip, which is the archive itself and is dropped. "file[1].txt" counts
    // as a pattern because of its brackets, so it selects file1.txt and not the file of that
    // literal name.
    const Expansion flat = Expand({"*.zip", "c.bin", "file[1].txt"}, options);
    EXPECT_EQ(flat.list, (std::vector<std::string>{root + "c.bin", root + "file1.txt"}));

    options.Recurse = true;
    // A pattern with a folder part is searched from that folder instead of RootDir. Results come
    // pattern by pattern, so sub/e.bin follows all the .txt files.
    const Expansion deep = Expand({"*.txt", root + "sub" + files::PathDelim + "*.bin"}, options);
    std::vector<std::string> txt;
    ListingOrder(root, txt);
    std::erase_if(txt, [](const std::string& p) { return files::ExtractFileExt(p) != ".txt"; });
    txt.push_back(dir.Path("sub/e.bin"));
    EXPECT_EQ(deep.list, txt);
    EXPECT_EQ(deep.total, SizeSum(deep.list));

    // With no archive name set, out.zip is a file like the others.
    options.ZipName.clear();
    EXPECT_EQ(Expand({"*.zip"}, options).list, std::vector<std::string>{dir.Path("out.zip")});
    // A pattern whose folder does not exist throws, whereas a missing plain entry is only reported
    // through the callback.
    EXPECT_THROW(Expand({dir.Path("missing") + files::PathDelim + "*"}, options), EInOutError);
}

TEST(ExpandFilesList, FreshenKeepsOnlyFilesTheArchiveHolds) {
    ScratchDir dir;
    const std::string root = dir.Dir();
    dir.Write("a.txt", "a");
    dir.Write("b.txt", "bb");
    dir.Write("c.txt", "ccc");
    TSortedZip existing(RejectDuplicates);
    for (const char* name : {"A.TXT", "c.txt"}) {
        auto e = std::make_shared<TZipHeaderInfo>();
        e->SetFilename(name);
        e->RelativeOffset = static_cast<std::uint32_t>(existing.Count());
        existing.Add(e);
    }
    TFileSelectionOptions options;
    options.RootDir = root;
    options.Freshen = true;
    options.Existing = &existing;
    // Freshening compares stored names, not paths: root + "a.txt" has to become "a.txt" before it
    // can be found among the entries.
    options.StoredName = [](const std::string& path) { return files::ExtractFileName(path); };
    const Expansion r = Expand({"b.txt", "a.txt", "*.txt"}, options);
    // A.TXT is the entry of a.txt only where letter case does not tell files apart.
#ifdef _WIN32
    const std::vector<std::string> held = {"a.txt", "c.txt"};
#else
    const std::vector<std::string> held = {"c.txt"};
#endif
    const auto isHeld = [&](const std::string& p) {
        return std::find(held.begin(), held.end(), files::ExtractFileName(p)) != held.end();
    };
    // A file named outright and also matched by a pattern is listed twice and counted twice. Where
    // a.txt is held, the list is a.txt, then a.txt and c.txt in listing order, 1 + 1 + 3 = 5
    // bytes; otherwise it is c.txt alone, 3 bytes.
    std::vector<std::string> expected;
    if (isHeld("a.txt")) expected.push_back(root + "a.txt");
    std::vector<std::string> listed;
    ListingOrder(root, listed);
    for (const std::string& p : listed)
        if (isHeld(p)) expected.push_back(p);
    EXPECT_EQ(r.list, expected);
    EXPECT_EQ(r.total, SizeSum(expected));

    options.Existing = nullptr;  // no archive loaded: nothing to freshen
    EXPECT_TRUE(Expand({"a.txt", "*.txt"}, options).list.empty());
}
