/*
 * Writes a JSON document to the stream as the calls arrive, keeping only a stack of the objects
 * and arrays still open. Keys and values first go through Separate, which decides on the comma
 * from that stack and from whether a key was just written; text then goes through Quoted, which
 * escapes it. The caller keeps the grammar: a key before each value in an object, and one End for
 * each Begin.
 */
#include "tools/Json.h"

#include <cstdio>

namespace {

// The length of the UTF-8 character at the start of `text`, 0 when none starts there.
std::size_t Utf8Length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so the text must not be empty.
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    // The size is tested before the loop reads on, so a character cut off at the end of the text
    // gives 0 instead of a read past it.
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and codes past U+10FFFF are not characters.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

}  // namespace

TJsonWriter& TJsonWriter::BeginObject() { return Begin('{', '}'); }

TJsonWriter& TJsonWriter::BeginArray() { return Begin('[', ']'); }

TJsonWriter& TJsonWriter::Begin(char opener, char closer) {
    // Separate runs before the push, so the comma counts for the enclosing level and the new one
    // starts empty.
    Separate();
    out_ << opener;
    open_.push_back({closer, true});
    return *this;
}

TJsonWriter& TJsonWriter::End() {
    out_ << open_.back().closer;
    open_.pop_back();
    if (open_.empty()) out_ << '\n';
    return *this;
}

TJsonWriter& TJsonWriter::Key(std::string_view key) {
    Separate();
    Quoted(key);
    out_ << ':';
    afterKey_ = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view text) {
    Separate();
    Quoted(text);
    return *this;
}

TJsonWriter& TJsonWriter::Number(std::int64_t number) {
    Separate();
    out_ << number;
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    Separate();
    out_ << (value ? "true" : "false");
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    Separate();
    out_ << "null";
    return *this;
}

// For {"a":1,"b":2} the key a finds its level empty and writes no comma, the 1 only clears
// afterKey_, and the key b writes the comma.
void TJsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    if (!open_.back().empty) out_ << ',';
    open_.back().empty = false;
}

void TJsonWriter::Quoted(std::string_view text) {
    out_ << '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text.substr(i));
        if (c == '"' || c == '\\') {
            out_ << '\\' << text[i];
        } else if (c < 0x20 || length == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ << escaped;
        } else {
            out_ << text.substr(i, length);
            i += length;
            continue;
        }
        ++i;
    }
    out_ << '"';
}
