#include "release/NameProposals.h"

#include "platform/AsciiCase.h"

namespace {

// Byte length of the character that starts at `text[i]`: strings are UTF-8 on Linux, so a
// character there may take several bytes; on Windows every ANSI character is one byte.
std::size_t CharLength(const std::string& text, std::size_t i) {
#ifdef _WIN32
    (void)text;
    (void)i;
    return 1;
#else
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < n && i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
        ++length;
    return length;
#endif
}

std::size_t CharCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
    return count;
}

// The character at byte offset i, or empty text at the end.
std::string CharAt(const std::string& text, std::size_t i) {
    return i < text.size() ? text.substr(i, CharLength(text, i)) : std::string();
}

}  // namespace

PackagingNames ProposePackagingNames(const std::string& releaseName, const std::string& shortName,
                                     const PackagingNames& current) {
    PackagingNames result = current;
    if (releaseName.empty()) return result;

    // The prefix is fixed; it does not follow the short name.
    std::string r = releaseName;
    std::string outer = "cvt-" + CharAt(r, 0);
    std::string inner = outer;
    // Each space contributes the character after it (which may be another space), then becomes
    // a dot, so the names collect the initials of the first words.
    for (std::size_t p = r.find(' '); p != std::string::npos; p = r.find(' ', p + 1)) {
        std::string next = CharAt(r, p + 1);
        if (CharCount(outer) < 6) outer += next;
        if (CharCount(inner) < 8) inner += next;
        r[p] = '.';
    }

    // File names and the short name change case only in the letters A to Z.
    if (result.outerFiles.empty()) result.outerFiles = LowerAscii(outer);
    if (result.innerFiles.empty()) result.innerFiles = LowerAscii(inner);
    if (result.targetFolder.empty()) result.targetFolder = r + "-" + UpperAscii(shortName);
    return result;
}
