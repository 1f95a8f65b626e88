/*
 * Turns a list of texts into one line and such a line into a list. Quotes keep blanks, commas and
 * quotes inside an item from being read as separators. The parser accepts more than the writer
 * produces, as blanks alone also part items.
 */
#include "settings/CommaList.h"

namespace {

// Bytes above 127 are not blanks, whether char is signed or not.
bool IsBlank(char c) { return c >= 1 && c <= 32; }

bool NeedsQuotes(const std::string& item) {
    for (char c : item)
        if (IsBlank(c) || c == '"' || c == ',') return true;
    return false;
}

}  // namespace

std::string CommaListText(const std::vector<std::string>& items) {
    if (items.size() == 1 && items[0].empty()) return "\"\"";  // told apart from the empty list
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ',';
        if (!NeedsQuotes(items[i])) {
            text += items[i];
            continue;
        }
        text += '"';
        for (char c : items[i]) {
            // A quote inside an item is doubled: a"b is written as "a""b".
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::vector<std::string> ParseCommaList(const std::string& input) {
    // The text ends at a zero character, as the stored texts do.
    const std::string text = input.substr(0, input.find('\0'));
    std::vector<std::string> items;
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        std::string item;
        if (text[pos] == '"') {
            // To the next quote that is not doubled (or the end of the text).
            for (++pos; pos < text.size(); ++pos) {
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        item += '"';
                        ++pos;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos];
            }
        } else {
            // A comma met at once leaves the item empty, so ",,x" gives two empty items and x.
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',')
                item += text[pos++];
        }
        items.push_back(item);
        skipBlanks();
        // The comma is optional, so "a b" gives two items; one at the very end adds none, so "a,"
        // gives one.
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            skipBlanks();
        }
    }
    return items;
}
