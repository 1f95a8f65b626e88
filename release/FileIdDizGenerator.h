// The file_id.diz text: the template with the release name and the disk count filled in.
#pragma once

#include <string>

#include "release/ReleaseDocument.h"

// The text for the disks field: "[xx/" + the disk count + "]", or "[xx/xx]" without a count.
// The same file_id.diz goes into every zip of the release, so the disk's own number stays "xx".
std::string FileIdDizDisksText(const std::string& disks);

// Fills `document.fileIdDiz`, which holds the template: its "release-name" fields with that tag's
// value and its "disks" fields with the disks text, both taken in code page 437 and cut to the
// field's width. No other field is filled.
void GenerateFileIdDiz(ReleaseDocument& document);
