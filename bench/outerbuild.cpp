// The outer build alone, for the outer-build benchmark: the volumes named vol.NNN in the pristine
// folder are linked into the release folder, any zips of an earlier run removed, and the build
// zips each with the NFO, the file_id.diz and the additional file, deleting the volume. The NFO
// and file_id.diz are read from the pristine folder as lines. JOBS zips are written at a time (1
// by default; 0 for one per core).
//
// The build's own wall time (without the linking and removing around it) goes to standard
// error.
//
// usage: outerbuild PRISTINE RELEASE COUNT [JOBS]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "packaging/OuterBuild.h"
#include "platform/Files.h"
#include "release/TextLines.h"
#include "zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

std::string VolumeName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "vol.%03d", index);
    return name;
}

// Volumes as an archiver leaves them: vol.000, vol.001, ... up to the first missing one.
class TBenchVolumes final : public TCompression {
public:
    TBenchVolumes(ui::IStatusText& status, std::string folder)
        : TCompression(status), folder_(std::move(folder)) {}
    std::string volumeFileName(int index) override {
        std::string path = folder_ + ::VolumeName(index);
        return files::FileExists(path) ? path : std::string();
    }
    std::string VolumeName(const std::string&, int index) const override {
        return ::VolumeName(index);
    }
    bool isGenerated() const override { return true; }
    void fillChoices(ui::IChoiceList&, ui::IChoiceList&, ui::ITextBox&) override {}
    void saveChoices(const std::string&, int, int) override {}

private:
    std::string folder_;
};

class TSilentStatus final : public ui::IStatusText {
public:
    void SetText(const std::string&) override {}
};

class TSilentProgress final : public IOuterProgress {
public:
    void SetLabel(const std::string&) override {}
    void SetMaximum(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    bool AbortRequested() override { return false; }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: outerbuild PRISTINE RELEASE COUNT [JOBS]\n";
        return 2;
    }
    const std::string pristine = files::IncludeTrailingDelimiter(argv[1]);
    const std::string folder = files::IncludeTrailingDelimiter(files::FullPath(argv[2]));
    const int count = std::stoi(argv[3]);
    const int jobs = OuterJobs(argc == 5 ? std::stoi(argv[4]) : 1);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    for (int i = 0; i < count; ++i)
        fs::create_hard_link(pristine + VolumeName(i), folder + VolumeName(i));

    TSilentStatus status;
    TSilentProgress progress;
    TBenchVolumes volumes(status, folder);
    const TOuterRelease release{folder,
                                "cvt-dr",
                                "corvath98.nfo",
                                "file_id.diz",
                                LoadLines(pristine + "corvath98.nfo"),
                                LoadLines(pristine + "file_id.diz"),
                                pristine + "extra.nfo"};
    try {
        const auto start = std::chrono::steady_clock::now();
        BuildOuterPackage(volumes, release, progress, status, jobs);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "outer build: %.3f s\n", took.count());
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
