// Windows: names are ANSI in the program and OEM in the archive.
#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "zip/EntryNameNative.h"

namespace entryname {

TStoredName EncodeOwn(const std::string& slashed) { return {codepage::CharToOem(slashed), false}; }

std::string DecodeWithoutUtf8Flag(const std::string& stored, const TNameContext&) {
    return codepage::OemToChar(stored);
}

}  // namespace entryname

std::string EntryNameKey(const std::string& name) { return LowerAscii(name); }
