#include "release/FileIdDizGenerator.h"

#include "platform/CodePage.h"
#include "release/TagFields.h"

std::string FileIdDizDisksText(const std::string& disks) {
    return disks.empty() ? "[xx/xx]" : "[xx/" + disks + "]";
}

void GenerateFileIdDiz(ReleaseDocument& document) {
    fillTag("release-name", codepage::CharToOem(document.getTag("release-name", "")),
            document.fileIdDiz, ' ');
    fillTag("disks", codepage::CharToOem(FileIdDizDisksText(document.getTag("disks", ""))),
            document.fileIdDiz, ' ');
}
