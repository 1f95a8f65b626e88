// Checks an archive the way users meet it: `unzip -t`, `7z t`, `bsdtar -tf` and Python's zipfile
// must accept it, and Python must extract every entry byte for byte, in order, with its comment. A
// reader that is not installed is left out with a note. Under Wine the readers are the Linux ones:
// the archive and what it must hold are handed to the folder VELDRIN_OUTSIDE_READERS names, where
// tests/wine/outside_readers.py checks them once the tests have run.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ZipTestSupport.h"

namespace ziptest {

struct Expected {
    std::string name;  // stored name, "/" separated
    std::string data;
    std::string comment = {};
};

// Extracts every entry into numbered files and prints one line per entry: name, comment (hex).
inline const char* const ExtractScript = R"(import os, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
if bad is not None:
    sys.exit('bad entry ' + bad)
for n, info in enumerate(z.infolist()):
    with open(os.path.join(sys.argv[2], str(n)), 'wb') as f:
        f.write(z.read(info))
    print(info.filename.encode('utf-8').hex(), info.comment.hex() or '-')
print('archive', z.comment.hex() or '-')
)";

inline void NoteMissing(const std::string& tool) {
    std::cout << "[   NOTE   ] " << tool << " is not installed; that reader is left out\n";
}

#ifdef _WIN32
inline testing::AssertionResult ReadersAccept(const std::string& archive,
                                              const std::vector<Expected>& expected,
                                              const std::string& archiveComment = {}) {
    const char* folder = std::getenv("VELDRIN_OUTSIDE_READERS");
    if (!folder || !*folder) {
        NoteMissing("unzip, 7z and python3");
        return testing::AssertionSuccess();
    }
    static int handedOver = 0;
    const std::string base = std::string(folder) + "\\" + std::to_string(TempFolder::Pid()) + "-" +
                             std::to_string(++handedOver);
    WriteAll(base + ".zip", ReadAll(archive));
    // The test's name, then one line an entry (name, CRC-32 of the data, comment) and the
    // archive's comment; "-" for no comment.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::ostringstream lines;
    lines << test->test_suite_name() << "." << test->name() << "\n";
    for (const Expected& e : expected) {
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()));
        lines << HexOf(e.name) << " " << std::hex << crc << std::dec << " "
              << (e.comment.empty() ? "-" : HexOf(e.comment)) << "\n";
    }
    lines << "archive " << (archiveComment.empty() ? "-" : HexOf(archiveComment)) << "\n";
    WriteAll(base + ".expected", lines.str());
    return testing::AssertionSuccess();
}
#else
inline testing::AssertionResult ReadersAccept(const std::string& archive,
                                              const std::vector<Expected>& expected,
                                              const std::string& archiveComment = {}) {
    if (!HaveTool("unzip")) {
        NoteMissing("unzip");
    } else if (!expected.empty() && !Run("unzip -tq " + Quote(archive))) {
        // unzip calls an archive without entries empty and fails; 7z and Python accept it.
        return testing::AssertionFailure() << "unzip -t rejects " << archive;
    }
    if (!HaveTool("7z"))
        NoteMissing("7z");
    else if (!Run("7z t " + Quote(archive)))
        return testing::AssertionFailure() << "7z t rejects " << archive;
    if (!HaveTool("bsdtar"))
        NoteMissing("bsdtar");
    else if (!Run("bsdtar -tf " + Quote(archive)))
        return testing::AssertionFailure() << "bsdtar -tf rejects " << archive;
    if (!HaveTool("python3")) {
        NoteMissing("python3");
        return testing::AssertionSuccess();
    }

    ScratchDir out;
    WriteAll(out.Path("extract.py"), ExtractScript);
    const std::string listing = out.Path("listing.txt");
    if (!Run("python3 " + Quote(out.Path("extract.py")) + " " + Quote(archive) + " " +
             Quote(out.Dir()) + " > " + Quote(listing)))
        return testing::AssertionFailure() << "Python's zipfile rejects " << archive;
    std::istringstream lines(ReadAll(listing));
    std::string nameHex, commentHex;
    for (std::size_t n = 0; n < expected.size(); ++n) {
        if (!(lines >> nameHex >> commentHex) || nameHex == "archive")
            return testing::AssertionFailure()
                   << "only " << n << " entries, " << expected.size() << " expected";
        const Expected& e = expected[n];
        if (nameHex != HexOf(e.name))
            return testing::AssertionFailure() << "entry " << n << " is not " << e.name;
        if (ReadAll(out.Path(std::to_string(n))) != e.data)
            return testing::AssertionFailure() << e.name << " does not extract to its bytes";
        if (commentHex != (e.comment.empty() ? "-" : HexOf(e.comment)))
            return testing::AssertionFailure() << e.name << " lost its comment";
    }
    if (!(lines >> nameHex >> commentHex) || nameHex != "archive")
        return testing::AssertionFailure()
               << "more entries than the " << expected.size() << " expected";
    if (commentHex != (archiveComment.empty() ? "-" : HexOf(archiveComment)))
        return testing::AssertionFailure() << "the archive comment is not kept";
    return testing::AssertionSuccess();
}
#endif

}  // namespace ziptest
