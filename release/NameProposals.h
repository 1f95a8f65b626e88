// The file and folder names that the Packaging page proposes from the release name: the zip base
// name, the volume base name and the target folder, each only for a box that is still empty.
#pragma once

#include <string>

struct TPackagingNames {
    std::string outerFiles;    // zip base name, at most 6 characters
    std::string innerFiles;    // volume base name, at most 8 characters
    std::string targetFolder;  // release folder name below the base folder
};

// The boxes' texts after turning to the Packaging page: `current` with every empty box filled
// from `releaseName` and `shortName`. An empty release name changes nothing.
TPackagingNames ProposePackagingNames(const std::string& releaseName, const std::string& shortName,
                                      const TPackagingNames& current);
