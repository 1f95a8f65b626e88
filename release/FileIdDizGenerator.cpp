/*
 * Fills the release name and disks fields of a file_id.diz template through one shared helper. The
 * two entry points differ in the disks text and in where the result goes: one overwrites the
 * document's own lines, the other returns a filled copy.
 */
#include "release/FileIdDizGenerator.h"

#include "platform/CodePage.h"
#include "release/DiskNumber.h"
#include "release/TagFields.h"

namespace {

void FillFileIdDiz(const TReleaseDocument& document, const std::string& disksText,
                   std::vector<std::string>& lines) {
    fillTag("release-name", codepage::CharToOem(document.getTag("release-name", "")), lines, ' ');
    fillTag("disks", codepage::CharToOem(disksText), lines, ' ');
}

}  // namespace

// The count is used as typed, without padding: "5" gives "[xx/5]".
std::string FileIdDizDisksText(const std::string& disks) {
    return disks.empty() ? "[xx/xx]" : "[xx/" + disks + "]";
}

std::string FileIdDizDiskText(int disk, int disks) {
    return "[" + formatDiskNumber(disk) + "/" + formatDiskNumber(disks) + "]";
}

void GenerateFileIdDiz(TReleaseDocument& document) {
    FillFileIdDiz(document, FileIdDizDisksText(document.getTag("disks", "")), document.fileIdDiz);
}

// The template is taken by value, so a caller can reuse its lines for the next disk.
std::vector<std::string> GenerateFileIdDizForDisk(const TReleaseDocument& document,
                                                  std::vector<std::string> templateLines, int disk,
                                                  int disks) {
    FillFileIdDiz(document, FileIdDizDiskText(disk, disks), templateLines);
    return templateLines;
}
