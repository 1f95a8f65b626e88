/*
 * Matches names against file masks in two steps. Compile turns the lower-cased pattern into
 * tokens, and Matcher then decides recursively whether the tokens from one index on fit the name
 * from one position on. A pattern that Compile refuses never reaches Matcher.
 */
#include "zip/Wildcard.h"

#include <vector>

#include "platform/AsciiCase.h"

namespace {

struct Token {
    enum Kind { Literal, AnyOne, Group, Set } kind = Literal;
    char literal = 0;
    std::size_t stars = 0, ones = 0;  // Group: how many "*" and "?" it holds
    bool inverted = false;            // Set
    std::vector<std::pair<unsigned char, unsigned char>> ranges;  // Set: inclusive ranges

    bool Contains(unsigned char c) const {
        bool inSet = false;
        for (const auto& [low, high] : ranges) inSet = inSet || (low <= c && c <= high);
        // For "[!0-9]" and "a", inSet is false and inverted is true, so the character is accepted.
        return inSet != inverted;
    }
};

// Splits the lower-cased pattern into tokens; false for an invalid pattern.
bool Compile(const std::string& p, std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i < p.size()) {
        Token t;
        const char c = p[i];
        if (c == '?') {
            t.kind = Token::AnyOne;
            ++i;
        } else if (c == '*') {
            t.kind = Token::Group;
            // Folds the whole run into one token: "*?*" gives two stars and one "?". A "?" before
            // the first "*" stays a token of its own.
            for (; i < p.size() && (p[i] == '*' || p[i] == '?'); ++i)
                ++(p[i] == '*' ? t.stars : t.ones);
        } else if (c == '[') {
            t.kind = Token::Set;
            ++i;
            if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
                t.inverted = true;
                ++i;
            }
            // A "]" right after the opening closes the set, which then counts as empty.
            while (i < p.size() && p[i] != ']') {
                const auto low = static_cast<unsigned char>(p[i]);
                // "a-c" becomes one range and takes three characters. A "-" in first place is an
                // ordinary member, as in "[-a]".
                if (i + 1 < p.size() && p[i + 1] == '-') {
                    if (i + 2 >= p.size() || p[i + 2] == ']') return false;  // "[a-" or "[a-]"
                    t.ranges.emplace_back(low, static_cast<unsigned char>(p[i + 2]));
                    i += 3;
                } else {
                    t.ranges.emplace_back(low, low);
                    ++i;
                }
            }
            if (i >= p.size() || t.ranges.empty()) return false;  // unclosed or empty
            ++i;
        } else {
            t.literal = c;
            ++i;
        }
        tokens.push_back(std::move(t));
    }
    return true;
}

class Matcher {
public:
    Matcher(const std::vector<Token>& tokens, const std::string& name)
        : tokens_(tokens), name_(name), memo_((tokens.size() + 1) * (name.size() + 1), Unknown) {}

    // Each (token, name position) pair is decided once, so a pattern with many groups stays
    // polynomial in the name's length.
    bool Match(std::size_t t, std::size_t n) {
        // One row per token index, each name size + 1 wide: for a name of 4 characters, (2, 3) is
        // cell 13. The reference survives the recursion because the table is never resized.
        signed char& known = memo_[t * (name_.size() + 1) + n];
        if (known == Unknown) known = Decide(t, n) ? 1 : 0;
        return known == 1;
    }

private:
    static constexpr signed char Unknown = -1;

    bool Decide(std::size_t t, std::size_t n) {
        if (t == tokens_.size()) return n == name_.size();
        const Token& token = tokens_[t];
        if (n == name_.size())  // only a single "*" may be left then
            return t + 1 == tokens_.size() && token.kind == Token::Group && token.stars == 1 &&
                   token.ones == 0;
        const auto c = static_cast<unsigned char>(name_[n]);
        switch (token.kind) {
            case Token::Literal:
                return static_cast<unsigned char>(token.literal) == c && Match(t + 1, n + 1);
            case Token::AnyOne:
                return Match(t + 1, n + 1);
            case Token::Set:
                return token.Contains(c) && Match(t + 1, n + 1);
            case Token::Group: {
                // Each "?" in the group needs one character. For "a*?c" and "abbc" the group
                // starts at 1, so the "c" is tried at 2, then found at 3.
                if (name_.size() - n < token.ones) return false;
                const std::size_t from = n + token.ones;
                // A group at the end of the pattern takes whatever is left of the name.
                if (t + 1 == tokens_.size()) return true;
                for (std::size_t at = from; at <= name_.size(); ++at)
                    if (Match(t + 1, at)) return true;
                return false;
            }
        }
        return false;
    }

    const std::vector<Token>& tokens_;
    const std::string& name_;
    std::vector<signed char> memo_;
};

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    std::vector<Token> tokens;
    if (!Compile(LowerAscii(pattern), tokens)) return false;
    // Held in a variable because Matcher keeps references to the tokens and the name.
    const std::string lowered = LowerAscii(name);
    return Matcher(tokens, lowered).Match(0, 0);
}

// A lone "]" counts as well, although Compile takes it as a literal.
bool HasWildcards(const std::string& text) {
    return text.find_first_of("*?[]") != std::string::npos;
}
