// What the shared entry-name code (EntryName.cpp) takes from each operating system's half
// (EntryNamePosix.cpp, EntryNameWin32.cpp). Private to the zip library.
#pragma once

#include <string>

#include "zip/EntryName.h"

namespace entryname {

// The stored form of a name with "/" separators that is not kept as UTF-8.
TStoredName EncodeOwn(const std::string& slashed);
// A name of the program in UTF-8, and back, for the names that carry bit 11.
std::string ToUtf8(const std::string& name);
std::string FromUtf8(const std::string& stored);
// The name of stored bytes whose bit 11 is clear.
std::string DecodeWithoutUtf8Flag(const std::string& stored, const TNameContext& context);

}  // namespace entryname
