// The file_id.diz text: the template with the release name and the disk count filled in.
#pragma once

#include <string>
#include <vector>

#include "release/ReleaseDocument.h"

// The text for the disks field: "[xx/" + the disk count + "]", or "[xx/xx]" without a count.
// The same file_id.diz goes into every zip of the release, so the disk's own number stays "xx".
std::string FileIdDizDisksText(const std::string& disks);
// The disks text of one disk of the release, "[03/12]": both numbers in two digits at least.
std::string FileIdDizDiskText(int disk, int disks);

// Fills `document.fileIdDiz`, which holds the template: its "release-name" fields with that tag's
// value and its "disks" fields with the disks text, both taken in code page 437 and cut to the
// field's width. No other field is filled.
void GenerateFileIdDiz(TReleaseDocument& document);

// The file_id.diz of disk `disk` of `disks`, for a release whose every zip names its own disk:
// `templateLines` filled as GenerateFileIdDiz fills them, with FileIdDizDiskText in the disks
// fields.
std::vector<std::string> GenerateFileIdDizForDisk(const TReleaseDocument& document,
                                                  std::vector<std::string> templateLines, int disk,
                                                  int disks);
