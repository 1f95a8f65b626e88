// The file-name masks of the folder search.
#include <gtest/gtest.h>

#include "zip/Wildcard.h"

TEST(Wildcard, MatchTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "readme.", true},  // a name without extension is tested with a dot added
        {"*.*", "a.txt", true},
        {"*.", "readme.", true},
        {"*.", "a.txt", false},
        {"read?e", "readme.", false},  // README is tested as readme.
        {"read*", "readme.", true},
        {"README.TXT", "readme.txt", true},
        {"abc*", "abc", true},
        {"abc**", "abc", false},  // only a single "*" may be left over
        {"ab**", "abc", true},
        {"*?", "a", true},
        {"*?", "", false},
        {"a*?", "ab", true},
        {"a*?", "a", false},
        {"*??x", "abx", true},
        {"*??x", "bx", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"file[1].txt", "file1.txt", true},
        {"file[1].txt", "file[1].txt", false},
        {"[!a-c]*", "dog", true},
        {"[!a-c]*", "Bat", false},  // letters fold before the set is tested
        {"[^a-c]*", "cat", false},
        {"[a-c]*", "Cat", true},
        {"[c-a]*", "cat", false},  // a range written backwards holds nothing
        {"[a-]*", "a", false},     // invalid patterns match nothing
        {"[a-", "a", false},
        {"[]*", "]", false},
        {"[!]*", "x", false},
        {"x*[a", "xa", false},  // also when the bad set is never reached
        {"[-a]", "-", true},
        {"[ab-dx]", "c", true},
        {"[ab-dx]", "e", false},
        {"[*]", "*", true},
        {"a]b", "a]b", true},
        {"a\\b", "a\\b", true},        // no escape character
        {"\xE9*", "\xE9t\xE9", true},  // other bytes compare by value
        {"\xC9*", "\xE9t\xE9", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(WildcardMatch(k.pattern, k.name), k.matches) << k.pattern << " vs " << k.name;
}

TEST(Wildcard, ManyGroupsStayFast) {
    // Without remembering tried positions this would take years.
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(250, 'a')));
}

TEST(Wildcard, WildcardCharacters) {
    EXPECT_TRUE(HasWildcards("C:\\rel\\*.txt"));
    EXPECT_TRUE(HasWildcards("file[1].txt"));
    EXPECT_TRUE(HasWildcards("dir?/a"));
    EXPECT_TRUE(HasWildcards("a]"));
    EXPECT_FALSE(HasWildcards("file_id.diz"));
}
