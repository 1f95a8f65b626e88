// The --json documents of veldrin-cli, written as they are built: objects and arrays nest, and
// the commas and colons come where they belong.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

class TJsonWriter {
public:
    explicit TJsonWriter(std::ostream& out) : out_(out) {}
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    TJsonWriter& BeginObject();
    TJsonWriter& BeginArray();
    // Ends the innermost object or array; the document ends with a line break.
    TJsonWriter& End();
    TJsonWriter& Key(std::string_view key);
    // Text in UTF-8. A byte that belongs to no UTF-8 character (a name in a zip written on
    // another system) stands for the character of its own code, so that the document stays valid.
    TJsonWriter& String(std::string_view text);
    TJsonWriter& Number(std::int64_t number);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();

private:
    struct Level {
        char closer;
        bool empty;  // nothing in it yet
    };
    TJsonWriter& Begin(char opener, char closer);
    void Separate();
    void Quoted(std::string_view text);

    std::ostream& out_;
    std::vector<Level> open_;  // the objects and arrays not yet ended, the innermost last
    bool afterKey_ = false;
};
