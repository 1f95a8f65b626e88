// A zip writer set up as the outer package build uses it, over a scratch release folder, with
// its events recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ZipCheck.h"
#include "ZipTestSupport.h"
#include "zip/ZipWriter.h"

namespace ziptest {

class WriterFixture : public testing::Test {
protected:
    void SetUp() override {
        rel = dir.MakeDir("rel") + files::PathDelim;
        zip.SetZipAction(zaReplace);
        zip.SetRecurse(true);
        zip.SetIncompleteZipMode(izAssumeBad);
        zip.SetRootDir(rel);
        zip.SetDestDir(rel);
        zip.OnTotalPercentDone = [this](TZipReader&, int percent) { totals.push_back(percent); };
        zip.OnNoSuchFile = [this](TZipWriter&, const std::string& name) {
            missing.push_back(name);
        };
        zip.OnSkippingFile = [this](TZipReader& sender, TSkipReason reason, int index,
                                    const std::string& file) {
            skipped.push_back(reason);
            skippedNames.push_back(sender.Entry(index).Filename());
            skippedFiles.push_back(file);
        };
    }

    std::string Put(const std::string& name, const std::string& data) {
        return dir.Write("rel/" + name, data);
    }

    int Zip(const std::string& archive, const std::vector<std::string>& list) {
        zip.FilesList().clear();
        zip.SetZipName(archive);
        for (const std::string& item : list) zip.FilesList().push_back(item);
        totals.clear();
        return zip.ZipFiles();
    }

    ScratchDir dir;
    std::string rel;
    TZipWriter zip;
    std::vector<int> totals;
    std::vector<std::string> missing;
    std::vector<TSkipReason> skipped;
    std::vector<std::string> skippedNames;  // of the entries kept
    std::vector<std::string> skippedFiles;  // left out
};

// Files in an archive's folder whose names show a temporary file was left behind.
inline std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.path().filename().string().find(".tmp") != std::string::npos)
            found.push_back(item.path().string());
    return found;
}

// The names of an archive's entries as a fresh reader loads them, in archive order.
inline std::vector<std::string> EntryNames(const std::string& archive) {
    TZipReader reader;
    reader.SetZipName(archive);
    reader.OpenArchive();
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.Entry(i).FullName());
    return names;
}

}  // namespace ziptest
