#include "release/NameProposals.h"

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"

namespace {

// Characters as the libraries' strings hold them: UTF-8 on Linux, where one may take several
// bytes, the ANSI code page on Windows.
std::size_t CharCount(const std::string& text) { return codepage::SplitCharacters(text).size(); }

// The character at byte offset i, or empty text at the end.
std::string CharAt(const std::string& text, std::size_t i) {
    std::vector<codepage::TTextCharacter> rest = codepage::SplitCharacters(text.substr(i));
    return rest.empty() ? std::string() : rest.front().bytes;
}

}  // namespace

TPackagingNames ProposePackagingNames(const std::string& releaseName, const std::string& shortName,
                                      const TPackagingNames& current) {
    TPackagingNames result = current;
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
