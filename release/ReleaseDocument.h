// The data of one release as the main window, the generators and the packaging steps share it:
// the tag rows, the two notes and the NFO and file_id.diz texts.
#pragma once

#include <string>
#include <vector>

// One row of the tag list. Name and value are the libraries' own text (UTF-8 on Linux, ANSI on
// Windows), since the release name also names files and folders.
struct TTagRow {
    std::string name;
    std::string value;

    bool operator==(const TTagRow&) const = default;
};

// The index of the first row whose name equals `name` ignoring the case of A to Z, or -1.
int FindTagRow(const std::vector<TTagRow>& rows, const std::string& name);

struct TReleaseDocument {
    std::vector<TTagRow> tags;  // in the grid's order; names need not be unique
    // Code page 437 lines, as the editors and the template files hold them. The release notes
    // are the lines as the notes editor shows them, its wrapped pieces each a line.
    std::vector<std::string> releaseNotes;
    std::vector<std::string> installNotes;
    std::vector<std::string> nfo;
    std::vector<std::string> fileIdDiz;
    // The notes as they were typed, in the libraries' own text, line for line as above: the 8-bit
    // lines hold "?" for what code page 437 lacks, and the release checks name it from these.
    // Empty when the notes came as 8-bit text.
    std::vector<std::string> releaseNotesTyped;
    std::vector<std::string> installNotesTyped;

    // The value of the first row whose name matches (FindTagRow), else `defaultValue`.
    std::string getTag(const std::string& name, const std::string& defaultValue) const;
    // Sets the value of that first row; false, and nothing changed, when no row matches.
    bool changeTag(const std::string& name, const std::string& value);
};
