// Windows: names are ANSI in the program. The archive holds a name in the OEM code page when
// that code page has every character of it, else in UTF-8 with bit 11, so that no name is
// stored with look-alikes or "?" in place of what the OEM code page lacks.
#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/WideText.h"
#include "platform/WinApi.h"
#include "zip/EntryNameNative.h"

namespace entryname {

TStoredName EncodeOwn(const std::string& slashed) {
    const std::wstring wide = widetext::Widen(slashed, CP_ACP);
    if (std::optional<std::string> oem = widetext::Narrow(wide, CP_OEMCP)) return {*oem, false};
    return {ToUtf8(slashed), true};
}

std::string ToUtf8(const std::string& name) {
    return widetext::Narrow(widetext::Widen(name, CP_ACP), CP_UTF8).value_or(std::string());
}

// A character the ANSI code page lacks is written <U+XXXX>, which no Windows file name holds.
std::string FromUtf8(const std::string& stored) {
    return widetext::Describe(widetext::Widen(stored, CP_UTF8));
}

std::string DecodeWithoutUtf8Flag(const std::string& stored, const TNameContext&) {
    return codepage::OemToChar(stored);
}

}  // namespace entryname

std::string EntryNameKey(const std::string& name) { return LowerAscii(name); }
