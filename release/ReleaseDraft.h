// The release in progress, kept in a file of the user's own folder while the window is open, so
// that a window closed before the release was packed can offer it back on the next start.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "release/ReleaseDocument.h"

struct TReleaseDraft {
    std::vector<TTagRow> tags;
    // Code page 437 lines, as the editors hold them.
    std::vector<std::string> releaseNotes, installNotes, nfo, fileIdDiz;
    // The Packaging page's boxes.
    std::string targetFolder, outerFiles, innerFiles, sourceFolder, baseFolder;

    bool operator==(const TReleaseDraft&) const = default;
};

// The draft's file in `folder` (with trailing separator).
std::string ReleaseDraftPath(const std::string& folder);
// Replaces the file atomically, making its folder when missing; the platform's file errors when
// it cannot be written.
void WriteReleaseDraft(const std::string& path, const TReleaseDraft& draft);
// The draft in the file; nothing when there is none or it cannot be read as one.
std::optional<TReleaseDraft> ReadReleaseDraft(const std::string& path);
