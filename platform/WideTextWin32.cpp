/*
 * Converts between UTF-16 and 8-bit code pages by calling the system twice, once for the size and
 * once for the text. Narrow refuses text that a code page cannot hold exactly, and Describe relies
 * on that refusal, character by character, to decide what to spell out as a code point.
 */
#include "platform/WideText.h"

#include <cstdio>

#include "platform/WinApi.h"

namespace widetext {

std::optional<std::string> Narrow(const std::wstring& text, unsigned codePage) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::string();
    // UTF-8 carries every character; the defaults and best-fit flags are not allowed with it.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // With UTF-8 the system call fails if this pointer is not null.
    BOOL* lossy = utf8 ? nullptr : &usedDefault;
    const int size = int(text.size());
    const int needed =
        WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, lossy);
    if (needed <= 0 || usedDefault) return std::nullopt;
    std::string result(std::size_t(needed), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, result.data(), needed, nullptr, lossy);
    if (usedDefault) return std::nullopt;
    return result;
}

std::wstring Widen(const std::string& text, unsigned codePage) {
    if (text.empty()) return std::wstring();
    const int size = int(text.size());
    const int needed = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring result(std::size_t(needed > 0 ? needed : 0), L'\0');
    if (needed > 0) MultiByteToWideChar(codePage, 0, text.data(), size, result.data(), needed);
    return result;
}

std::string Describe(const std::wstring& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character beyond the Basic Multilingual Plane is one of two UTF-16 units.
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size();
        const std::wstring character = text.substr(i, pair ? 2 : 1);
        if (std::optional<std::string> ansi = Narrow(character, CP_ACP)) {
            result += *ansi;
        } else {
            // Joins the two units of a pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, written <U+1F600>.
            const unsigned long code =
                pair ? 0x10000 + ((text[i] - 0xD800ul) << 10) + (text[i + 1] - 0xDC00ul) : text[i];
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "<U+%04lX>", code);
            result += buffer;
        }
        // Steps over the pair's second unit, already handled.
        i += pair ? 1 : 0;
    }
    return result;
}

}  // namespace widetext
