// Checking a release folder before it travels: every zip tested, the SFV compared with the
// zips, and the disk numbers checked to run from 01 without a gap.
#pragma once

#include <string>
#include <vector>

// A problem and the file it concerns: a zip, the SFV file, or the folder when it holds no zip.
struct TVerifyProblem {
    std::string file;
    std::string text;  // for a problem inside a zip it starts with the entry's name
};

// One line per problem, "file: text", each naming the zip (and the entry, for a problem inside one)
// or the SFV file it concerns; empty when all is well. The zips are tested in parallel, at most
// `threads` at once (0: one per processor); the lines come in the order of the file names whatever
// the threads did. Throws EInOutError when the folder cannot be listed.
//
// The checks: each zip's entries decompress to their CRC-32 and size, each local header says
// what its central record says (name, method, CRC-32, sizes) and the end record counts the
// records of the central directory; no volume and no temporary zip is left; each SFV file in the
// folder lists zips that are there, with their CRC-32; no zip is left out of the SFV; the zips
// of the series (outer name + two-digit number + ".zip") are numbered 01 to NN without a gap;
// and a file_id.diz whose disks field names the disks ("[03/12]", "[xx/12]") agrees with the
// zip's number and the series' length. A problem that explains another is reported alone: a
// zip whose test failed is not compared with the SFV, and a zip the SFV misses that has the
// CRC-32 of a listed zip that is not there is reported as that zip renamed.
std::vector<std::string> VerifyRelease(const std::string& folder, unsigned threads = 0);
// The same problems with their files apart.
std::vector<TVerifyProblem> VerifyReleaseProblems(const std::string& folder, unsigned threads = 0);
