// What the stand-in archivers share, whichever way they receive their command line: the archivers
// they stand in for (ARJ, RAR, ACE and 7-Zip), the switches, the file selection, the volumes and
// the log.
//
// A stand-in takes what the program relies on: the command "a", -r, -y, -v<size in KiB>[k] (the
// last one given counts), -m<method> (7-Zip -mx<level>), other switches, the archive path (its
// extension the archiver's own) and the masks. It writes the volumes under the archiver's names
// (ARJ name.arj, name.a01, ... name.a99, name.100, ...; RAR name.rar, name.r00, ... name.r99,
// name.s00, ...; ACE name.ace, name.c00, ... name.c99, name.d00, ...; 7-Zip, given name.7z,
// name.7z.001, ... name.7z.999, name.7z.1000), holding the bytes of the selected files of its
// working folder in name order, cut to the volume size, each written in place under its name as
// the archivers do ($VELDRIN_STANDIN_VOLUME_DELAY_MS: a pause after each). Its volume names are
// its own on purpose, so that a naming fault of the program's drivers shows.
#pragma once

#include <string>
#include <vector>

// The lines a stand-in appends to the file $VELDRIN_STANDIN_LOG, one "key=value" each and then
// "end", when the object goes (so also after a refusal).
class StandInLog {
public:
    StandInLog() = default;
    StandInLog(const StandInLog&) = delete;
    StandInLog& operator=(const StandInLog&) = delete;
    ~StandInLog();

    void Add(const char* key, const std::string& value);

private:
    std::string lines_;
};

// The name the stand-in was started under, lower case and without extension ("rar").
std::string StandInName();

// Archives as the archiver `self` ("arj", "rar", "ace" or "7z") by `args`, the words after the
// program name. Returns the exit code: 0, or 7 when it refused the command line, found more than 64
// MiB to archive or could not write, with the reason as the log's "error" and on stderr.
int RunStandInArchiver(const std::string& self, const std::vector<std::string>& args,
                       StandInLog& log);
