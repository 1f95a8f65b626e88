/*
 * Reads the text of a registry export into keys and values and writes them back as text. ParseHive
 * splits the input into lines, and each value goes to the key line last seen; FormatHive writes
 * the keys in the order the Hive returns them. A Hive holds its keys in a list, with a tree beside
 * it that has one node for each part of a path and points into that list. Lookups ignore ASCII
 * letter case, while the spelling first stored is kept. Text values in hex form are UTF-16LE in
 * the file and converted to UTF-8 in memory.
 */
#include "platform/HiveFormat.h"

#include <algorithm>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"

namespace {

constexpr const char* Header = "Windows Registry Editor Version 5.00";
constexpr const char* Roots[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"};

// True when `path` is `key` or lies below it.
bool IsWithin(const std::string& path, const std::string& key) {
    if (path.size() == key.size()) return SameTextAscii(path, key);
    // The backslash test keeps "A\Bcd" from counting as below "A\B".
    return path.size() > key.size() && path[key.size()] == '\\' &&
           SameTextAscii(path.substr(0, key.size()), key);
}

[[noreturn]] void Fail(std::size_t line, const std::string& reason) {
    throw EHiveSyntaxError("line " + std::to_string(line) + ": " + reason);
}

// Only blanks and tabs go; a text of nothing else becomes empty.
std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A number of one to `maxDigits` hexadecimal digits, or -1.
long long ParseHex(const std::string& text, std::size_t maxDigits) {
    // The limit on digits also rules out overflow: eight digits reach at most 0xFFFFFFFF, which
    // fits, so -1 stays free to mean failure. "1f" gives 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > maxDigits) return -1;
    long long value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A double-quoted text starting at line[pos] (the opening quote); `pos` ends behind the closing
// one.
std::string ParseQuoted(const std::string& line, std::size_t& pos, std::size_t lineNo) {
    std::string text;
    // From "a\\b"=1 this returns a\b and leaves `pos` at the equals sign.
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        if (c == '\\') {
            // The end of the line is tested first, so that line[pos] is not read beyond it.
            if (++pos == line.size() || (line[pos] != '\\' && line[pos] != '"'))
                Fail(lineNo, "only \\\\ and \\\" may follow a backslash in quotes");
            c = line[pos];
        }
        text += c;
    }
    Fail(lineNo, "a closing double quote is missing");
}

std::string ParseBytes(const std::string& list, std::size_t lineNo) {
    std::string bytes;
    // An empty list is a value without bytes. Past this point an empty part, as in "01,,02" or
    // after a last comma, is an error, because ParseHex refuses empty text.
    if (Trim(list).empty()) return bytes;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        long long byte =
            ParseHex(Trim(list.substr(
                         start, comma == std::string::npos ? std::string::npos : comma - start)),
                     2);
        if (byte < 0)
            Fail(lineNo, "a hex value holds something other than two-digit hexadecimal bytes");
        bytes += char(byte);
        if (comma == std::string::npos) return bytes;
        start = comma + 1;
    }
}

// The reverse of ParseQuoted: C:\a is written as "C:\\a".
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// A text that reads back unchanged between quotes on one line of a UTF-8 file.
bool FitsInQuotes(const std::string& text) {
    return codepage::IsValidUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
               // A line break would end the value's line. The cast is needed because the bytes of
               // non-ASCII characters can be negative as `char` and would pass for control
               // characters.
               return static_cast<unsigned char>(c) < 0x20;
           });
}

// REG_MULTI_SZ: texts each ending in a zero, the last followed by one more.
constexpr std::uint32_t RegMultiSz = 7;

// The texts of a registry export: hex(1), hex(2) and hex(7) data are UTF-16LE, and the first
// two end in a zero character there while the program holds them without it.
bool IsTextType(std::uint32_t type) {
    return type == RegSz || type == RegExpandSz || type == RegMultiSz;
}

// Earlier builds of the program wrote a hex(1) or hex(2) text as its own bytes (UTF-8, or the
// bytes as given), without a terminating zero; the next write turns it into UTF-16LE. Such a text
// holds no zero byte, while UTF-16LE text of this build or of a registry export does: its
// terminating zero, or for a value stored without one, the high byte of any character below
// U+0100. So an odd number of bytes or no zero byte at all marks the earlier form.
bool IsEarlierBuildText(const TRegValue& value) {
    // "ab" in the earlier form is 61 62, without a zero; as UTF-16LE it is 61 00 62 00 00 00.
    // Empty data counts as the earlier form too and so stays empty.
    return (value.type == RegSz || value.type == RegExpandSz) &&
           (value.data.size() % 2 != 0 || value.data.find('\0') == std::string::npos);
}

std::string FormatData(const TRegValue& value) {
    char buffer[16];
    // Quotes carry no type, so only RegSz may use them. A RegExpandSz text is written as hex even
    // when it would fit.
    if (value.type == RegSz && FitsInQuotes(value.data)) return Quote(value.data);
    // A single text gets back the zero that ParseHive removed, while RegMultiSz data already holds
    // its own. The RegExpandSz text "%A" becomes hex(2):25,00,41,00,00,00.
    std::string data = value.data;
    if (IsTextType(value.type))
        data = codepage::Utf8ToUtf16Le(value.type == RegMultiSz ? data : data + '\0');
    // 255 is written as dword:000000ff. A RegDword value that is not four bytes long goes out as
    // hex bytes below, so its data is kept as it is.
    if (value.type == RegDword && value.data.size() == 4) {
        std::snprintf(buffer, sizeof buffer, "dword:%08x", unsigned(DwordOf(value.data)));
        return buffer;
    }
    std::string text;
    if (value.type == RegBinary) {
        text = "hex:";
    } else {
        // The type is written in hexadecimal, as ParseHive reads it: type 11 gives "hex(b):".
        std::snprintf(buffer, sizeof buffer, "hex(%x):", unsigned(value.type));
        text = buffer;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Bytes from 80 up can be negative as `char` and would print with leading f digits without
        // the cast.
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x",
                      unsigned(static_cast<unsigned char>(data[i])));
        text += buffer;
    }
    return text;
}

}  // namespace

// The pointer leads into `values`, so it must not be kept across a Set or Remove that adds or
// erases a value.
const TRegValue* THiveKey::Find(const std::string& name) const {
    const auto found = byName_.find(LowerAscii(name));
    return found == byName_.end() ? nullptr : &values[found->second].second;
}

bool THiveKey::Set(const std::string& name, const TRegValue& value) {
    // emplace offers the index the new value would get. When the name is known it changes nothing
    // and returns the stored index instead.
    const auto [found, added] = byName_.emplace(LowerAscii(name), values.size());
    if (added) {
        values.emplace_back(name, value);
        return true;
    }
    TRegValue& stored = values[found->second].second;
    // The result tells whether anything changed, so equal data gives false.
    if (stored == value) return false;
    stored = value;
    return true;
}

bool THiveKey::Remove(const std::string& name) {
    const auto found = byName_.find(LowerAscii(name));
    if (found == byName_.end()) return false;
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Erasing moves the later values down by one: with a, b and c, removing b takes c from index 2
    // to 1. The index is therefore built anew.
    byName_.clear();
    for (std::size_t i = 0; i < values.size(); ++i) byName_.emplace(LowerAscii(values[i].first), i);
    return true;
}

bool Hive::IsRootPath(const std::string& path) {
    // Only the roots themselves match, not the keys below them.
    return std::any_of(std::begin(Roots), std::end(Roots),
                       [&](const char* root) { return SameTextAscii(path, root); });
}

const Hive::Node* Hive::Walk(const std::string& path) const {
    const Node* node = root_.get();
    // `<=` lets the last part be looked up too; `start` then passes the end and stops the loop. A
    // missing part makes `node` null.
    for (std::size_t start = 0; node && start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const auto child = node->children.find(LowerAscii(path.substr(start, end - start)));
        node = child == node->children.end() ? nullptr : child->second.get();
        start = end + 1;
    }
    return node;
}

// Splits the path as Walk does but creates the nodes that are missing. Those get no key, so a node
// may exist just to lead to a deeper one.
Hive::Node& Hive::Reach(const std::string& path) {
    Node* node = root_.get();
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::unique_ptr<Node>& child = node->children[LowerAscii(path.substr(start, end - start))];
        if (!child) child = std::make_unique<Node>();
        node = child.get();
        start = end + 1;
    }
    return *node;
}

void Hive::Reindex() {
    root_ = std::make_unique<Node>();
    // The nodes hold addresses of elements of keys_, so this must run whenever that list is
    // replaced.
    for (THiveKey& key : keys_) Reach(key.path).key = &key;
}

THiveKey* Hive::Find(const std::string& path) {
    const Node* node = Walk(path);
    return node ? node->key : nullptr;
}

const THiveKey* Hive::Find(const std::string& path) const {
    // The cast only shares the code; the other Find changes nothing.
    return const_cast<Hive*>(this)->Find(path);
}

// The roots exist even in an empty hive. A node without a key of its own counts too: after Add of
// "HKEY_CURRENT_USER\A\B", "HKEY_CURRENT_USER\A" exists although Find returns null for it.
bool Hive::Exists(const std::string& path) const { return IsRootPath(path) || Walk(path); }

THiveKey& Hive::Add(const std::string& path) {
    Node& node = Reach(path);
    // Adding at the end of a deque does not move its elements, so the pointers in the other nodes
    // stay valid. Parents get no key here; Create is for that.
    if (!node.key) node.key = &keys_.emplace_back(path);
    return *node.key;
}

THiveKey& Hive::Create(const std::string& path) {
    if (THiveKey* key = Find(path)) return *key;
    std::size_t slash = path.rfind('\\');
    // Parents come first, so they stand before the key in the file. Create of
    // "HKEY_CURRENT_USER\A\B" adds the key for A and then the one for B, but none for the root.
    if (slash != std::string::npos && !IsRootPath(path.substr(0, slash)))
        Create(path.substr(0, slash));
    return Add(path);
}

bool Hive::RemoveTree(const std::string& path) {
    std::deque<THiveKey> kept;
    for (THiveKey& key : keys_)
        if (!IsWithin(key.path, path)) kept.push_back(std::move(key));
    // Moving a key out leaves its element in keys_, so the two sizes still tell whether any key
    // was dropped.
    const bool removed = kept.size() != keys_.size();
    keys_ = std::move(kept);
    Reindex();
    return removed;
}

Hive ParseHive(const std::string& input) {
    // A UTF-8 byte order mark is dropped, as it would make the header line differ.
    std::string text = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? input.substr(3) : input;
    std::vector<std::string> lines;
    // `<` means that a line break at the end of the text starts no further line.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }

    Hive hive;
    bool sawHeader = false;
    std::string currentKey;
    // Stays valid while further keys are added, since Add does not move the stored ones.
    THiveKey* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineNo = i + 1;
        std::string line = Trim(lines[i]);
        // Blank lines and comments may stand before the header as well.
        if (line.empty() || line[0] == ';') continue;
        if (!sawHeader) {
            if (line != Header)
                Fail(lineNo, std::string("the first line is not \"") + Header + "\"");
            sawHeader = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') Fail(lineNo, "a key line does not end with ]");
            currentKey = line.substr(1, line.size() - 2);
            std::string root = currentKey.substr(0, currentKey.find('\\'));
            if (!Hive::IsRootPath(root))
                Fail(lineNo, "a key lies outside HKEY_CURRENT_USER and HKEY_CLASSES_ROOT");
            // An empty key path has already failed the root test, so back() has a character to
            // read.
            if (currentKey.back() == '\\' || currentKey.find("\\\\") != std::string::npos)
                Fail(lineNo, "a key path has an empty part");
            // A key that appears twice is continued, since Add returns the one already there.
            current = &hive.Add(currentKey);
            continue;
        }
        if (!current) Fail(lineNo, "a value comes before the first key");

        std::size_t pos = 0;
        // An empty name is the key's default value, written as @; a name given as "" means the
        // same.
        std::string name;
        if (line[0] == '@')
            pos = 1;
        else if (line[0] == '"')
            name = ParseQuoted(line, pos, lineNo);
        else
            Fail(lineNo, "neither a key, a value nor a comment");
        std::string data = Trim(line.substr(pos));
        if (data.empty() || data[0] != '=') Fail(lineNo, "= is missing after the value name");
        data = Trim(data.substr(1));

        TRegValue value;
        if (!data.empty() && data[0] == '"') {
            pos = 0;
            value = TRegValue{RegSz, ParseQuoted(data, pos, lineNo)};
            if (!Trim(data.substr(pos)).empty())
                Fail(lineNo, "text follows the closing double quote");
        } else if (data.compare(0, 6, "dword:") == 0) {
            long long number = ParseHex(data.substr(6), 8);
            if (number < 0) Fail(lineNo, "a dword value is not 1 to 8 hexadecimal digits");
            value = TRegValue{RegDword, DwordBytes(std::uint32_t(number))};
        } else if (data.compare(0, 3, "hex") == 0) {
            std::size_t colon = data.find(':');
            // "hex(7):" gives the kind "(7)" and type 7, and "hex:" an empty kind, which means
            // RegBinary. Without a colon the kind is empty too, but the test of `colon` below
            // refuses it.
            std::string kind = data.substr(3, colon == std::string::npos ? 0 : colon - 3);
            long long type = kind.empty() ? (long long)RegBinary : -1;
            if (kind.size() > 2 && kind.front() == '(' && kind.back() == ')')
                type = ParseHex(kind.substr(1, kind.size() - 2), 8);
            if (colon == std::string::npos || type < 0)
                Fail(lineNo, "a hex value is not written as hex: or hex(type):");
            std::string list = data.substr(colon + 1);
            // A list broken over several lines ends each but the last with a backslash.
            while (!list.empty() && list.back() == '\\') {
                list.pop_back();
                // Moves the outer loop's index, so the lines joined here are not read again as
                // values. `lineNo` stays at the first of them, and errors name that line.
                if (++i == lines.size())
                    Fail(lineNo, "a hex value continues past the end of the file");
                list += Trim(lines[i]);
            }
            value = TRegValue{std::uint32_t(type), ParseBytes(list, lineNo)};
            if (IsTextType(value.type) && !IsEarlierBuildText(value)) {
                std::optional<std::string> text = codepage::Utf16LeToUtf8(value.data);
                // Only RegMultiSz can fail here for an odd length, as the other two types then
                // count as the earlier form.
                if (!text) Fail(lineNo, "a text value is not UTF-16LE (an odd number of bytes)");
                // Just one zero is removed, the one FormatData adds again. RegMultiSz keeps its
                // zeros, which separate its texts.
                if (value.type != RegMultiSz && !text->empty() && text->back() == '\0')
                    text->pop_back();
                value.data = *text;
            }
        } else {
            Fail(lineNo, "the value data is neither \"text\", dword: nor hex:");
        }
        // A name that appears again in the same key replaces the earlier data but keeps its place.
        current->Set(name, value);
    }
    return hive;
}

// Lines end in a bare line feed and no byte order mark is written; ParseHive accepts both forms.
std::string FormatHive(const Hive& hive) {
    std::string text = std::string(Header) + "\n";
    for (const THiveKey& key : hive.Keys()) {
        text += "\n[" + key.path + "]\n";
        for (const auto& [name, value] : key.values)
            text +=
                (name.empty() ? std::string("@") : Quote(name)) + "=" + FormatData(value) + "\n";
    }
    return text;
}
