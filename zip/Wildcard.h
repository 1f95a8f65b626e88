// File-name masks: "*" (any run), "?" (one character) and sets such as "[a-c]" or "[!0-9]".
// ASCII letters match without regard to case; there is no escape character.
#pragma once

#include <string>

// True when the whole name matches the whole pattern. A malformed set (empty, unclosed, or a
// range without its second character) makes the pattern invalid, and it matches nothing.
bool WildcardMatch(const std::string& pattern, const std::string& name);
// True when the text holds any of "*", "?", "[" or "]".
bool HasWildcards(const std::string& text);
