#include "packaging/ReleaseVerify.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "packaging/OuterVolume.h"
#include "packaging/Sfv.h"
#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "release/DiskNumber.h"
#include "zip/Crc32FileStream.h"
#include "zip/ZipTest.h"

namespace {

// The entry whose disks field is checked; the default name of the program's own template.
const char* const FileIdDizName = "file_id.diz";

bool HasExtension(const std::string& name, const char* extension) {
    return SameTextAscii(files::ExtractFileExt(name), extension);
}

// What a build leaves beside the zips when it does not finish: a volume of any of the archivers
// (their first volumes, a letter and two digits, or a number alone), and a zip's temporary file.
const char* LeftOver(const std::string& name) {
    static const std::regex volume(R"(.+\.(arj|rar|ace|[a-z]\d\d|\d{3,}))", std::regex::icase);
    static const std::regex temporary(R"(.+\.zip\.tmp\.\d+\.\d+)", std::regex::icase);
    if (std::regex_match(name, volume)) return "a volume that was not zipped";
    if (std::regex_match(name, temporary))
        return "the temporary file of a zip whose build did not end; the next build removes it";
    return nullptr;
}

// A name of the series: outer name + disk number of two digits or more + ".zip".
struct TSeriesName {
    std::string base;
    int number;
};

std::optional<TSeriesName> ParseSeriesName(const std::string& name) {
    if (!HasExtension(name, ".zip")) return std::nullopt;
    const std::string stem = name.substr(0, name.size() - 4);
    std::size_t digits = stem.size();
    while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
    const std::size_t count = stem.size() - digits;
    if (count < 2 || count > 6) return std::nullopt;
    const int number = std::stoi(stem.substr(digits));
    if (number < 1) return std::nullopt;
    return TSeriesName{stem.substr(0, digits), number};
}

// The lines found, each under the file it names, so they come out sorted by that file.
class Report {
public:
    void Add(const std::string& file, const std::string& text) {
        problems_.push_back({LowerAscii(file), {file, text}});
        mentioned_.insert(LowerAscii(file));
    }
    // Counts the file as dealt with, without a line of its own.
    void Mention(const std::string& file) { mentioned_.insert(LowerAscii(file)); }
    bool Mentions(const std::string& file) const { return mentioned_.count(LowerAscii(file)) > 0; }
    std::vector<TVerifyProblem> Problems() {
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<TVerifyProblem> out;
        for (auto& problem : problems_) out.push_back(std::move(problem.second));
        return out;
    }

private:
    std::vector<std::pair<std::string, TVerifyProblem>> problems_;
    std::set<std::string> mentioned_;
};

std::vector<TZipTestResult> TestAll(const std::string& folder, const std::vector<std::string>& zips,
                                    unsigned threads) {
    std::vector<TZipTestResult> results(zips.size());
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, zips.size()));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < zips.size();)
            results[i] = TestZipArchive(folder + zips[i], FileIdDizName);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return results;
}

// A file listed in an SFV, with the SFV that lists it.
struct Listed {
    TSfvLine line;
    std::string sfv;
};

std::optional<std::uint32_t> FileCrc32(const std::string& path) {
    try {
        return Crc32OfFile(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The disks field of a file_id.diz, "[kk/nn]": this disk's number and the number of disks,
// either left out ("xx").
struct TDisksField {
    std::string text;
    std::optional<int> disk, disks;
};

std::optional<TDisksField> FindDisksField(const std::string& diz) {
    static const std::regex field(R"(\[(\d{2,6}|[xX]{2})/(\d{2,6}|[xX]{2})\])");
    std::smatch match;
    if (!std::regex_search(diz, match, field)) return std::nullopt;
    const auto number = [](const std::string& text) -> std::optional<int> {
        if (text[0] == 'x' || text[0] == 'X') return std::nullopt;
        return std::stoi(text);
    };
    return TDisksField{match[0].str(), number(match[1].str()), number(match[2].str())};
}

// The disk numbers of the series run from 01 to the last without a gap. The outer name is the
// one most names share; the last disk is the highest number, or the number of disks that most
// file_id.diz files give when that is higher. Names already reported are not reported again.
void CheckSeries(const std::vector<std::string>& series, bool fromSfv,
                 const std::vector<std::string>& zips, const std::vector<TZipTestResult>& results,
                 Report& report) {
    std::map<std::string, std::pair<std::string, int>> bases;  // lower-case base: base, count
    for (const std::string& name : series)
        if (const auto parsed = ParseSeriesName(name)) {
            auto& base = bases[LowerAscii(parsed->base)];
            if (base.second++ == 0) base.first = parsed->base;
        }
    const auto most = std::max_element(
        bases.begin(), bases.end(),
        [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    if (most == bases.end()) {
        if (!fromSfv)
            for (const std::string& zip : zips)
                report.Add(zip, "not named as a disk: outer name, two-digit number, .zip");
        return;
    }
    const std::string base = most->second.first;
    const auto inSeries = [&](const std::string& name) -> std::optional<int> {
        const auto parsed = ParseSeriesName(name);
        if (!parsed || !SameTextAscii(parsed->base, base)) return std::nullopt;
        return parsed->number;
    };

    std::set<int> numbers;
    for (const std::string& name : series)
        if (const auto number = inSeries(name)) numbers.insert(*number);
    std::vector<std::optional<TDisksField>> fields(zips.size());
    std::map<int, int> declared;  // number of disks: how many file_id.diz files give it
    for (std::size_t i = 0; i < zips.size(); ++i) {
        if (results[i].keptEntry) fields[i] = FindDisksField(*results[i].keptEntry);
        if (fields[i] && fields[i]->disks && inSeries(zips[i])) ++declared[*fields[i]->disks];
    }
    int count = *numbers.rbegin();
    const auto mostDeclared =
        std::max_element(declared.begin(), declared.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (mostDeclared != declared.end()) count = std::max(count, mostDeclared->first);

    const std::string range =
        base + formatDiskNumber(1) + ".zip to " + base + formatDiskNumber(count) + ".zip";
    for (int number = 1; number <= count; ++number) {
        const std::string name = base + formatDiskNumber(number) + ".zip";
        if (numbers.count(number) || report.Mentions(name)) continue;
        // A zip outside the series whose file_id.diz names this disk is this disk renamed.
        std::size_t renamed = 0;
        while (renamed < zips.size() &&
               (inSeries(zips[renamed]) || report.Mentions(zips[renamed]) || !fields[renamed] ||
                fields[renamed]->disk != number))
            ++renamed;
        if (renamed < zips.size())
            report.Add(zips[renamed], "is " + name + " renamed: its " + FileIdDizName +
                                          " names disk " + formatDiskNumber(number));
        else
            report.Add(name, "missing from the series " + range);
    }
    for (std::size_t i = 0; i < zips.size(); ++i) {
        if (report.Mentions(zips[i])) continue;
        const std::optional<int> number = inSeries(zips[i]);
        if (!number) {
            if (!fromSfv) report.Add(zips[i], "not part of the series " + range);
        } else if (fields[i] && ((fields[i]->disk && *fields[i]->disk != *number) ||
                                 (fields[i]->disks && *fields[i]->disks != count))) {
            report.Add(zips[i], std::string(FileIdDizName) + ": its disks field " +
                                    fields[i]->text + " is not that of disk " +
                                    formatDiskNumber(*number) + " of " + formatDiskNumber(count));
        }
    }
}

// What the SFV files of a folder say about its series.
struct TSfvSeries {
    bool present = false;             // the folder has an SFV file
    bool damaged = false;             // a line or a file could not be read
    std::vector<std::string> listed;  // the names they list, in order
};

// The SFV files of the folder against the zips there: listed files missing, files with another
// CRC-32, zips left out.
TSfvSeries CheckSfvFiles(const std::string& folder, const std::vector<std::string>& names,
                         const std::vector<std::string>& zips,
                         const std::vector<TZipTestResult>& results, Report& report) {
    std::vector<std::string> sfvs;
    for (const std::string& name : names)
        if (HasExtension(name, ".sfv")) sfvs.push_back(name);
    TSfvSeries series;
    series.present = !sfvs.empty();
    std::vector<Listed> listed;
    for (const std::string& sfv : sfvs) {
        TSfvContents contents;
        try {
            contents = ParseSfv(files::ReadFileBytes(folder + sfv));
        } catch (const std::exception& e) {
            report.Add(sfv, e.what());
            series.damaged = true;
            continue;
        }
        series.damaged = series.damaged || !contents.badLines.empty();
        for (int line : contents.badLines)
            report.Add(sfv, "line " + std::to_string(line) + " is not a file name and a CRC-32");
        for (const TSfvLine& line : contents.lines) listed.push_back({line, sfv});
    }

    const auto soundCrc = [&](std::size_t i) -> std::optional<std::uint32_t> {
        return results[i].problems.empty() ? results[i].fileCrc32 : std::nullopt;
    };
    std::vector<Listed> missing;
    for (const Listed& item : listed) {
        const std::string& name = item.line.name;
        series.listed.push_back(name);
        // Only names the folder holds are opened.
        const auto file = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return SameTextAscii(n, name);
        });
        if (file == names.end()) {
            missing.push_back(item);
            continue;
        }
        std::optional<std::uint32_t> crc;
        if (const auto zip = std::find(zips.begin(), zips.end(), *file); zip != zips.end()) {
            // A zip that failed its test is reported already; its CRC-32 differs anyway.
            if (!results[zip - zips.begin()].problems.empty()) continue;
            crc = soundCrc(zip - zips.begin());
        } else {
            crc = FileCrc32(folder + *file);
        }
        if (!crc)
            report.Add(name, "cannot be read to compare it with " + item.sfv);
        else if (*crc != item.line.crc)
            report.Add(name, "CRC-32 is " + Crc32Text(*crc) + ", " + item.sfv + " lists " +
                                 Crc32Text(item.line.crc));
    }
    if (sfvs.empty()) return series;

    // A zip the SFV files leave out that has the CRC-32 of a missing one is that one renamed.
    const std::string sfvText = sfvs.size() == 1 ? sfvs.front() : "any of the SFV files";
    for (std::size_t i = 0; i < zips.size(); ++i) {
        if (std::any_of(listed.begin(), listed.end(),
                        [&](const Listed& l) { return SameTextAscii(l.line.name, zips[i]); }))
            continue;
        const std::optional<std::uint32_t> crc = soundCrc(i);
        const auto renamed = std::find_if(missing.begin(), missing.end(), [&](const Listed& m) {
            return crc && m.line.crc == *crc;
        });
        if (renamed != missing.end()) {
            report.Add(zips[i], "is " + renamed->line.name + " renamed: it has the CRC-32 " +
                                    renamed->sfv + " lists for " + renamed->line.name);
            report.Mention(renamed->line.name);
            missing.erase(renamed);
        } else if (!report.Mentions(zips[i])) {
            report.Add(zips[i], "not listed in " + sfvText);
        }
    }
    for (const Listed& item : missing)
        if (!report.Mentions(item.line.name))
            report.Add(item.line.name, "missing (listed in " + item.sfv + ")");
    return series;
}

}  // namespace

std::vector<TVerifyProblem> VerifyReleaseProblems(const std::string& folderPath, unsigned threads) {
    const std::string folder = files::IncludeTrailingDelimiter(folderPath);
    std::vector<std::string> names, zips;
    Report report;
    for (const files::TDirEntry& entry : files::ListDirectory(folder))
        if (!(entry.attributes & files::faDirectory))
            names.push_back(entry.name);
        else if (entry.name.rfind(TOuterTexts::FolderPrefix, 0) == 0)
            report.Add(entry.name, "the texts of a build that did not end; delete the folder");
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    for (const std::string& name : names)
        if (HasExtension(name, ".zip")) zips.push_back(name);
    for (const std::string& name : names)
        if (const char* what = LeftOver(name)) report.Add(name, what);
    if (zips.empty()) {
        report.Add(folderPath, "the folder holds no zip archive");
        return report.Problems();
    }

    const std::vector<TZipTestResult> results = TestAll(folder, zips, threads);
    for (std::size_t i = 0; i < zips.size(); ++i)
        for (const TZipProblem& problem : results[i].problems)
            report.Add(zips[i], problem.entry.empty() ? problem.message
                                                      : problem.entry + ": " + problem.message);
    const TSfvSeries sfv = CheckSfvFiles(folder, names, zips, results, report);
    // Without an SFV, or with one that cannot be read in full and may leave disks out, the
    // series is the zips there are too.
    std::vector<std::string> series = sfv.listed;
    if (!sfv.present || sfv.damaged) series.insert(series.end(), zips.begin(), zips.end());
    CheckSeries(series, sfv.present, zips, results, report);
    return report.Problems();
}

std::vector<std::string> VerifyRelease(const std::string& folder, unsigned threads) {
    std::vector<std::string> lines;
    for (const TVerifyProblem& problem : VerifyReleaseProblems(folder, threads))
        lines.push_back(problem.file + ": " + problem.text);
    return lines;
}
