// A mimeapps.list is a key file: "[Group]" headers, "key=value" lines (blanks allowed around the
// "="), comments and blank lines. A list value is items each ended by ";", the last one's ";"
// optional.
#include "shell/MimeAppsList.h"

#include <vector>

namespace shell {
namespace {

constexpr const char* AddedGroup = "[Added Associations]";

struct Line {
    std::string text;  // without its line break
    bool ended;        // followed by "\n" in the file
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back({text.substr(start), false});
            break;
        }
        lines.push_back({text.substr(start, end - start), true});
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) text += line.text + (line.ended ? "\n" : "");
    return text;
}

std::string Trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsGroupHeader(const std::string& line) { return Trimmed(line).starts_with('['); }

// Where the value of `key` begins on `line`, or npos when the line sets another key.
std::size_t ValueStart(const std::string& line, const std::string& key) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != key)
        return std::string::npos;
    std::size_t value = line.find_first_not_of(" \t", equals + 1);
    return value == std::string::npos ? line.size() : value;
}

std::vector<std::string> ListItems(const std::string& value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) items.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::string ListValue(const std::vector<std::string>& items) {
    std::string value;
    for (const std::string& item : items) value += item + ";";
    return value;
}

// The group's lines [first, end) and the index of the type's line in it, -1 when the group has
// none; first is npos when the file has no such group.
struct Place {
    std::size_t first = std::string::npos;
    std::size_t end = 0;
    long line = -1;
};

Place FindType(const std::vector<Line>& lines, const std::string& mimeType,
               const std::string& group = AddedGroup) {
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trimmed(lines[i].text) != group) continue;
        place.first = i + 1;
        place.end = place.first;
        while (place.end < lines.size() && !IsGroupHeader(lines[place.end].text)) {
            if (place.line < 0 && ValueStart(lines[place.end].text, mimeType) != std::string::npos)
                place.line = long(place.end);
            ++place.end;
        }
        return place;
    }
    return place;
}

}  // namespace

std::vector<std::string> DefaultPrograms(const std::string& text, const std::string& mimeType) {
    std::vector<Line> lines = SplitLines(text);
    Place place = FindType(lines, mimeType, "[Default Applications]");
    if (place.line < 0) return {};
    const std::string& line = lines[std::size_t(place.line)].text;
    return ListItems(line.substr(ValueStart(line, mimeType)));
}

std::string AddAssociation(const std::string& text, const std::string& mimeType,
                           const std::string& desktopId) {
    std::vector<Line> lines = SplitLines(text);
    Place place = FindType(lines, mimeType);
    if (place.line >= 0) {
        std::string& line = lines[std::size_t(place.line)].text;
        std::size_t start = ValueStart(line, mimeType);
        std::vector<std::string> items = ListItems(line.substr(start));
        for (const std::string& item : items)
            if (item == desktopId) return text;
        items.push_back(desktopId);
        line = line.substr(0, start) + ListValue(items);
        return JoinLines(lines);
    }
    Line added{mimeType + "=" + desktopId + ";", true};
    if (!lines.empty()) lines.back().ended = true;
    if (place.first == std::string::npos) {
        lines.push_back({AddedGroup, true});
        lines.push_back(added);
    } else {
        // After the group's last key, ahead of the blank lines that part it from the next group.
        std::size_t at = place.end;
        while (at > place.first && Trimmed(lines[at - 1].text).empty()) --at;
        lines.insert(lines.begin() + long(at), added);
    }
    return JoinLines(lines);
}

std::string RemoveAssociation(const std::string& text, const std::string& mimeType,
                              const std::string& desktopId) {
    std::vector<Line> lines = SplitLines(text);
    Place place = FindType(lines, mimeType);
    if (place.line < 0) return text;
    std::string& line = lines[std::size_t(place.line)].text;
    std::size_t start = ValueStart(line, mimeType);
    std::vector<std::string> items = ListItems(line.substr(start)), kept;
    for (const std::string& item : items)
        if (item != desktopId) kept.push_back(item);
    if (kept.size() == items.size()) return text;
    if (!kept.empty()) {
        line = line.substr(0, start) + ListValue(kept);
        return JoinLines(lines);
    }
    // A group left with no line at all goes too, as registration may have made it.
    bool groupEmpty = place.end - place.first == 1;
    lines.erase(lines.begin() + place.line);
    if (groupEmpty) lines.erase(lines.begin() + long(place.first) - 1);
    return JoinLines(lines);
}

}  // namespace shell
