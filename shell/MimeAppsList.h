// Edits of a mimeapps.list, the file in which the desktops keep which programs open which types.
// Only the "Added Associations" group is changed, and in it only one program on one type's line:
// every other line of the user's file stays as it was, byte for byte.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The programs that `text` names the default for the type ("Default Applications"), in order.
std::vector<std::string> DefaultPrograms(const std::string& text, const std::string& mimeType);

// `text` with `desktopId` at the end of the type's "Added Associations" list (so that programs
// the user added earlier keep coming first), adding the group or the line when missing. Unchanged
// when the program is listed there already.
std::string AddAssociation(const std::string& text, const std::string& mimeType,
                           const std::string& desktopId);

// `text` without `desktopId` in the type's "Added Associations" list; the line goes when the
// program was all it held, and the group when that line was all it held. Unchanged when the
// program is not listed.
std::string RemoveAssociation(const std::string& text, const std::string& mimeType,
                              const std::string& desktopId);

}  // namespace shell
