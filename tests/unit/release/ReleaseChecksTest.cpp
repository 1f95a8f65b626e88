// The release checks: one release per check with the finding it brings, a clean release with
// none, the characters code page 437 lacks, the compilers' form and the question before packing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "../platform/TempFolder.h"
#include "platform/CodePage.h"
#include "release/FileIdDizGenerator.h"
#include "release/NfoGenerator.h"
#include "release/ReleaseChecks.h"

// Stands outside the unnamed namespace, beside TFinding's own, because googletest finds it by
// argument-dependent lookup; elsewhere a failure would print raw bytes. The source is added as a
// number since no file names are given here.
void PrintTo(const TFinding& f, std::ostream* os) {
    *os << FormatFinding(f, {}) << " [" << static_cast<int>(f.place.source) << "]";
}

namespace {

using Lines = std::vector<std::string>;
using TFindings = std::vector<TFinding>;

// In order: columns and lines of a file_id.diz, then columns of the NFO.
constexpr TCheckLimits DefaultLimits{45, 10, 80};

// A clean release: every tag fits its field, the texts are generated and within the limits.
struct Release {
    // Findings count the tag rows from 1: Release-Name is row 1, Date 2 and Disks 3. Cases that
    // index tags directly use 0 to 2 for the same rows.
    TReleaseDocument document;
    TCheckContext context;

    explicit Release(const std::string& folder) {
        document.tags = {{"Release-Name", "Some.Game"}, {"Date", "12/22/26"}, {"Disks", "05"}};
        // The notes are held twice: as code page 437 bytes, which go into the NFO, and as typed,
        // in the program's own encoding. Characters that the code page lacks can be found only in
        // the typed form, as the other already has "?" for them.
        document.releaseNotes = {"Caf\x82 line"};
        document.releaseNotesTyped = {codepage::OemToChar("Caf\x82 line")};
        context.nfoTemplate = {"Title: [release-name          ] Disks: [disks]",
                               "Date : [date    ]  [x] tick box",
                               "  [release-notes                    ]"};
        // Filled, this line is 32 columns wide: 24, a blank and 7.
        context.fileIdDizTemplate = {"[release-name          ] [disks]"};
        context.releaseFolder = folder;
        context.outerName = "cvt-sg";
        context.limits = DefaultLimits;
    }
    // The generators replace fields in the document's texts in place, so each text is first set to
    // its template. The edit comes after both of them, or it would be treated as part of a
    // template or lost.
    TFindings Check() {
        document.nfo = context.nfoTemplate;
        (void)GenerateNfo(document);
        document.fileIdDiz = context.fileIdDizTemplate;
        GenerateFileIdDiz(document);
        if (edit) edit(document);
        return CheckRelease(document, context);
    }
    // Empty in most cases, hence the test before the call; calling an empty std::function throws.
    std::function<void(TReleaseDocument&)> edit;  // changes to the generated texts
};

struct Case {
    // Also becomes the test's name, so it must differ from the others in more than punctuation.
    const char* what;
    // Runs before the texts are generated. A case that has to alter generated text sets the
    // release's edit from here.
    std::function<void(Release&)> change;
    // Compared as a whole, so the order of the findings counts, not just which ones there are.
    TFindings expected;
};

TFinding Error(TFindingSource source, std::size_t line, std::size_t column, std::string message) {
    return {TSeverity::Error, {source, line, column}, std::move(message)};
}
TFinding Warning(TFindingSource source, std::size_t line, std::size_t column, std::string message) {
    return {TSeverity::Warning, {source, line, column}, std::move(message)};
}

using S = TFindingSource;

// Has to stand above the instantiation that copies it: objects of one file are initialised in the
// order of their definitions.
const Case Cases[] = {
    {"clean release", [](Release&) {}, {}},
    {"file_id.diz at its limits",
     [](Release& r) {
         // The generated line stays and nine of 45 dashes join it. Both limits are inclusive, so
         // ten lines of 45 columns bring nothing.
         r.edit = [](TReleaseDocument& d) { d.fileIdDiz.resize(10, std::string(45, '-')); };
     },
     {}},
    {"file_id.diz line of 46 columns",
     [](Release& r) {
         r.edit = [](TReleaseDocument& d) { d.fileIdDiz.push_back(std::string(46, '-')); };
     },
     {Error(S::FileIdDiz, 2, 46,
            "line is 46 columns wide; file lists show only 45 columns of a file_id.diz")}},
    {"file_id.diz of 11 lines",
     [](Release& r) { r.edit = [](TReleaseDocument& d) { d.fileIdDiz.resize(11); }; },
     {Error(S::FileIdDiz, 11, 0,
            "the file_id.diz has 11 lines; file lists show only the first 10")}},
    {"file_id.diz limits from the settings",
     [](Release& r) {
         // The unchanged first line, 32 columns wide, now passes the limit of 30 and is reported
         // at column 31. The empty line added below makes two lines where one is allowed, so both
         // limits are seen to come from the context.
         r.context.limits = {30, 1, 80};
         r.edit = [](TReleaseDocument& d) { d.fileIdDiz.push_back(""); };
     },
     {Error(S::FileIdDiz, 1, 31,
            "line is 32 columns wide; file lists show only 30 columns of a file_id.diz"),
      Error(S::FileIdDiz, 2, 0, "the file_id.diz has 2 lines; file lists show only the first 1")}},
    {"NFO line of 81 columns",
     [](Release& r) {
         // 0xDB is one byte and one column in code page 437, so 81 of them pass the limit by one.
         r.edit = [](TReleaseDocument& d) { d.nfo.push_back(std::string(81, '\xDB')); };
     },
     {Error(S::Nfo, 4, 81, "line is 81 columns wide; text viewers show 80")}},
    {"release name too wide for both templates",
     [](Release& r) { r.document.tags[0].value = "Some.Great.Game.Deluxe.Ed"; },
     {Error(S::Tags, 1, 0,
            "tag \"Release-Name\" does not fit its field in the NFO template, line 1: "
            "\"Some.Great.Game.Deluxe.Ed\" is 25 columns wide, the field 24; it becomes "
            "\"Some.Great.Game.Deluxe.E\""),
      Error(S::Tags, 1, 0,
            "tag \"Release-Name\" does not fit its field in the file_id.diz template, line 1: "
            "\"Some.Great.Game.Deluxe.Ed\" is 25 columns wide, the field 24; it becomes "
            "\"Some.Great.Game.Deluxe.E\"")}},
    {"a value exactly as wide as its field",
     [](Release& r) { r.document.tags[1].value = "1999-12-31"; },
     {}},
    {"fields no tag fills: a typo, a deleted tag, a field the file_id.diz never fills",
     [](Release& r) {
         // "By: " puts the first bracket in column 5. That field is 16 wide and " and " takes 5
         // more, so the second stands in column 26. The messages give the bare names, without the
         // blanks or dots that widen the field.
         r.context.nfoTemplate.push_back("By: [relese-name   ] and [cracker ...]");
         // There is a Date tag, but it fills fields of the NFO alone, so this message gives
         // another reason than the two above.
         r.context.fileIdDizTemplate.push_back("[date    ]");
     },
     {Error(S::Nfo, 4, 5,
            "field \"[relese-name]\" is not filled: no tag has this name; check it in the "
            "template"),
      Error(S::Nfo, 4, 26,
            "field \"[cracker]\" is not filled: no tag has this name; check it in the template"),
      Error(S::FileIdDiz, 2, 1,
            "field \"[date]\" is not filled: the file_id.diz fills only [release-name] and "
            "[disks]")}},
    {"an NFO not generated since the template was loaded",
     [](Release& r) { r.edit = [&r](TReleaseDocument& d) { d.nfo = {r.context.nfoTemplate[1]}; }; },
     {Error(S::Nfo, 1, 8, "field \"[date]\" is not filled: generate the NFO again")}},
    {"100 volumes",
     [](Release& r) { r.document.changeTag("disks", "100"); },
     {Error(S::Tags, 3, 0,
            "tag \"Disks\" does not fit its field in the file_id.diz template, line 1: "
            "\"[xx/100]\" is 8 columns wide, the field 7; it becomes \"[xx/100\""),
      Warning(S::Tags, 3, 0,
              "the release has 100 volumes: the zip names from cvt-sg100.zip on pass eight "
              "characters before the extension")}},
    {"99 volumes of a shorter outer name",
     [](Release& r) {
         // "cvt-g" and two digits make 7 characters, within the eight before the extension, and
         // "[xx/99]" just fills its field of 7. With "cvt-sg", 100 volumes make 9.
         r.context.outerName = "cvt-g";
         r.document.changeTag("disks", "99");
     },
     {}},
    {"a release without a name",
     [](Release& r) {
         // A single blank counts as no name.
         r.document.tags[0].value = " ";
         r.context.outerName = "";
     },
     {Error(S::Tags, 1, 0,
            "the release has no name: the zips and the volumes are named after it")}},
    {"a release without a name whose zips are named, its volumes not",
     [](Release& r) { r.document.tags[0].value = ""; },
     {Error(S::Tags, 1, 0,
            "the release has no name: the zips and the volumes are named after it")}},
    {"a release without a name whose zips and volumes are named",
     [](Release& r) {
         r.document.tags[0].value = "";
         // The outer name is still "cvt-sg" from the constructor. With both names given, nothing
         // has to be named after the release, so the empty tag is accepted.
         r.context.innerName = "cvt-sg";
     },
     {}},
    {"zips of the outer name in the release folder",
     [](Release& r) {
         // Two of the six count: the name must be the outer name, then digits, then .zip, without
         // regard to case. The others lack the digits, have a letter before them, begin
         // differently or end in .txt. The message runs from 01 to 02, where plain byte order
         // would put the capitals first.
         for (const char* name : {"cvt-sg01.zip", "CVT-SG02.ZIP", "cvt-sg.zip", "cvt-sgx1.zip",
                                  "other01.zip", "cvt-sg01.txt"})
             files::WriteFileAtomically(r.context.releaseFolder + name, "");
     },
     {Warning(S::ReleaseFolder, 0, 0,
              "the release folder already holds 2 zips of this name (cvt-sg01.zip to "
              "CVT-SG02.ZIP): packing updates them, it does not replace them")}},
    {"one zip there",
     [](Release& r) { files::WriteFileAtomically(r.context.releaseFolder + "cvt-sg07.zip", ""); },
     {Warning(S::ReleaseFolder, 0, 0,
              "the release folder already holds a zip of this name (cvt-sg07.zip): packing "
              "updates them, it does not replace them")}},
    {"a target folder with a double quote, a zips' name with a separator",
     [](Release& r) {
         // The two names fail independently, so both findings are expected from one run. They
         // carry no line or column, as neither name stands in a text.
         r.context.baseFolder = r.context.releaseFolder;
         r.context.targetFolder = "x\"y";
         r.context.outerName = "../";
     },
     {Error(S::ReleaseFolder, 0, 0,
            "the target folder \"x\"y\" holds a double quote, which no Windows file name and no "
            "archiver's command line can take"),
      Error(S::ReleaseFolder, 0, 0,
            "the zips' name \"../\" holds a path separator: it must be a plain name inside the "
            "release folder")}},
    {"notes lines as wide as their field or wider",
     [](Release& r) {
         // This field is 17 wide: 14 characters, two blanks and the bracket. The clean template
         // has no field for installation notes, so the case adds one.
         r.context.nfoTemplate.push_back("  [install-notes  ]");
         // A line has to be narrower than its field. 34 columns fit the field of 35, but 35 do
         // not, in keeping with NotesWrapColumn, which gives one less than the width.
         r.document.releaseNotes = {std::string(34, 'a'), std::string(35, 'b'), "short"};
         // The second line is 17 columns wide, as wide as the field, and is reported by the same
         // rule.
         r.document.installNotes = {"fits", "does not fit here"};
     },
     {Error(S::ReleaseNotes, 2, 0,
            "release notes line is 35 columns wide and does not fit the NFO template's field "
            "[release-notes] of 35; it becomes \"" +
                std::string(35, 'b') + "\""),
      Error(S::InstallNotes, 2, 0,
            "installation notes line is 17 columns wide and does not fit the NFO template's "
            "field [install-notes] of 17; it becomes \"does not fit here\"")}},
    {"no release folder",
     [](Release& r) { r.context.releaseFolder.clear(); },
     {Error(S::ReleaseFolder, 0, 0,
            "there is no release folder: the base folder and the target folder are both "
            "empty")}},
    {"a release folder name longer than file systems take",
     [](Release& r) { r.context.releaseFolder += std::string(256, 'n') + files::PathDelim; },
     {Error(S::ReleaseFolder, 0, 0,
            "the release folder's name \"nnnnnnnnnnnnnnnnnnnn...\" is 256 bytes long; file "
            "systems take 255")}},
    {"a release folder not made yet",
     [](Release& r) { r.context.releaseFolder += "not-there" + std::string(1, files::PathDelim); },
     {}},
};

class ReleaseChecksTable : public testing::TestWithParam<Case> {};

TEST_P(ReleaseChecksTable, FindsWhatTheReleaseWouldShowWrong) {
    // Declared before the release and so removed after it. Its path ends in a separator, which the
    // cases rely on when they append a file name to releaseFolder.
    TempFolder folder;
    Release release(folder.Path());
    // Must come before Check, which generates the texts from whatever the case has set.
    GetParam().change(release);
    EXPECT_EQ(release.Check(), GetParam().expected);
}

// The prefix is left empty, so the tests are named after the suite alone. ValuesIn copies the
// table, and each test gets its own release to change.
INSTANTIATE_TEST_SUITE_P(, ReleaseChecksTable, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

#ifndef _WIN32
// A letter of several UTF-8 bytes is one character of the zip name, as the outer name's box
// counts it: "cvt-é€" leaves room for two digits.
TEST(ReleaseChecks, ZipNamesCountCharactersNotBytes) {
    TempFolder folder;
    // The name is 6 characters but 9 bytes, since é takes two and the euro sign three. With "99"
    // it comes to 8 characters and passes; counted in bytes, it would be too long before any
    // digit. "100" makes it 9 characters.
    for (const auto& [disks, warned] : {std::pair{"99", false}, std::pair{"100", true}}) {
        Release release(folder.Path());
        release.context.outerName = "cvt-\u00e9\u20ac";
        release.document.changeTag("disks", disks);
        const TFindings findings = release.Check();
        // Looks for this one message instead of comparing the whole list, because 100 disks also
        // bring the finding about the file_id.diz field.
        EXPECT_EQ(std::any_of(findings.begin(), findings.end(),
                              [](const TFinding& f) {
                                  return f.message.find("the zip names from") != std::string::npos;
                              }),
                  warned)
            << disks;
    }
}

// The archiver follows links to folders: one that leads out of the source is said, one that
// leads back to a folder holding it is an error; a release folder that is a link is named so.
TEST(ReleaseChecks, LinksOfTheSourceAndTheReleaseFolder) {
    namespace fs = std::filesystem;
    TempFolder temp;
    ASSERT_TRUE(files::ForceDirectories(temp / "src/sub") &&
                files::ForceDirectories(temp / "elsewhere"));
    // Leads from the source to a folder beside it, which gives the first finding.
    fs::create_directory_symlink(temp / "elsewhere", temp / "src/out");
    // Points at src, which holds sub and so the link itself: following it would never end.
    fs::create_directory_symlink(temp / "src", temp / "src/sub/up");
    // Stays within the source and leads to no folder above itself, so it brings nothing. The loop
    // that can also be reached through it is still reported once, under src/sub/up.
    fs::create_directory_symlink(temp / "src/sub", temp / "src/inside");
    // Its target does not exist, so there is nothing to follow and no finding.
    fs::create_symlink(temp / "elsewhere/none", temp / "src/dangling");
    fs::create_directory_symlink(temp / "elsewhere", temp / "rel");
    // Ends in a separator, with which the system would resolve the link to the folder behind it;
    // the check must still see that rel is a link.
    Release release(temp / "rel/");
    release.context.sourceFolder = temp / "src";
    // A folder's entries come in no fixed order, so the expected and the found list are both
    // sorted by message before they are compared.
    auto sorted = [](TFindings findings) {
        std::sort(findings.begin(), findings.end(),
                  [](const TFinding& a, const TFinding& b) { return a.message < b.message; });
        return findings;
    };
    const TFinding out =
        Warning(S::SourceFolder, 0, 0,
                "the link \"" + temp / "src/out" + "\" to \"" + temp / "elsewhere" +
                    "\" leads out of the source folder: the archiver packs what "
                    "it finds there");
    const TFinding loop = Error(S::SourceFolder, 0, 0,
                                "the link \"" + temp / "src/sub/up" + "\" to \"" + temp / "src" +
                                    "\" leads to a folder that holds it: the archiver would go "
                                    "round in a loop");
    const TFinding link =
        Warning(S::ReleaseFolder, 0, 0,
                "the release folder is a symbolic link to \"" + temp / "elsewhere" +
                    "\": the volumes and zips are written there");
    EXPECT_EQ(sorted(release.Check()), sorted({link, out, loop}));
    // The first check relied on recursion being on by default. Now sub is not entered, so the loop
    // inside it goes unreported, while src/out lies at the top and still counts.
    release.context.recurse = false;  // the archiver sees only the top of the source
    EXPECT_EQ(sorted(release.Check()), sorted({link, out}));
}

// Strings are UTF-8 on Linux. "é" is in code page 437; "€", "Ж" and "ő" are not, and each is named
// where it was typed.
TEST(ReleaseChecks, NamesEveryCharacterCodePage437Lacks) {
    TempFolder folder;
    Release release(folder.Path());
    // Becomes row 4. The column counts characters: the euro sign is the sixth, though é before it
    // makes it start at the seventh byte. No template has a field for Supplier, and that alone is
    // no finding.
    release.document.tags.push_back({"Supplier", "Caf\u00E9 \u20ACuro"});
    release.document.releaseNotesTyped = {"Price: 5 \u20AC", "Dash \u0416 and \u0151 caf\u00E9"};
    release.document.installNotesTyped = {"\u263A Run setup \u0416"};
    // Set by hand to match the typed lines, because Check generates the NFO and the file_id.diz
    // but does not convert notes.
    release.document.releaseNotes = {"Price: 5 ?", "Dash ? and ? caf\x82"};
    release.document.installNotes = {"\x01 Run setup ?"};
    // The findings run from tags to release notes to installation notes, and within one text by
    // place. é appears in two of the texts and is never named.
    EXPECT_EQ(release.Check(),
              (TFindings{
                  Error(S::Tags, 4, 6,
                        "\"\u20AC\" (U+20AC) in tag \"Supplier\" is not in code page 437: it "
                        "becomes \"?\""),
                  Error(S::ReleaseNotes, 1, 10,
                        "\"\u20AC\" (U+20AC) in the release notes is not in code page 437: it "
                        "becomes \"?\""),
                  Error(S::ReleaseNotes, 2, 6,
                        "\"\u0416\" (U+0416) in the release notes is not in code page 437: it "
                        "becomes \"?\""),
                  Error(S::ReleaseNotes, 2, 12,
                        "\"\u0151\" (U+0151) in the release notes is not in code page 437: it "
                        "becomes \"?\""),
                  // The smiley is the glyph of byte 0x01, which the editors keep.
                  Error(S::InstallNotes, 1, 13,
                        "\"\u0416\" (U+0416) in the installation notes is not in code page 437: "
                        "it becomes \"?\""),
              }));
}

// What editors type for quotes, dashes and the ellipsis becomes plain ASCII: no finding.
TEST(ReleaseChecks, TypographicPunctuationBecomesAsciiWithoutAFinding) {
    TempFolder folder;
    Release release(folder.Path());
    // Holds a curly apostrophe, a pair of curly quotes and an en dash; the lines below add the
    // ellipsis, the em dash and single quotes.
    release.document.tags[0].value = "Ann\u2019s \u201CGame\u201D \u2013 1";
    release.document.releaseNotesTyped = {"Wait\u2026 it\u2019s here \u2014 \u2018now\u2019"};
    // The ellipsis grows into three characters, so this line is longer than the typed one. It
    // still fits the field of 35.
    release.document.releaseNotes = {"Wait... it's here - 'now'"};
    EXPECT_EQ(release.Check(), TFindings{});
    // Shows what the tag really became. The 16 characters of the name are padded to 24, and the
    // template's blank makes 9 before "Disks:". In the NFO the disks are the plain value, padded
    // to 7, not the bracketed form of the file_id.diz.
    EXPECT_EQ(release.document.nfo[0], "Title: Ann's \"Game\" - 1         Disks: 05     ");
}
#else
// Strings are in the ANSI code page on Windows (1252 under Wine): its euro sign has no place in
// code page 437, its "é" has.
TEST(ReleaseChecks, NamesEveryCharacterCodePage437Lacks) {
    TempFolder folder;
    Release release(folder.Path());
    release.document.tags.push_back({"Supplier", "Caf\xE9 \x80uro"});
    TFindings findings = release.Check();
    // An assertion that ends the test, since the lines below read findings[0].
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].place.line, 4u);
    EXPECT_EQ(findings[0].place.column, 6u);
    // The byte is 0x80, yet the message names the Unicode number U+20AC, so the check must convert
    // from the ANSI code page before it reports.
    EXPECT_NE(findings[0].message.find("(U+20AC) in tag \"Supplier\""), std::string::npos);
}
#endif

TEST(ReleaseChecks, CompilersForm) {
    // Only these two names are set. The file_id.diz, the tags and both notes keep the defaults
    // seen in the expected texts.
    TFindingFileNames names;
    names.nfo = "out/corvath98.nfo";
    names.releaseFolder = "out/Game-CVT";
    // The full form gives name, line, column and severity, separated by colons.
    EXPECT_EQ(FormatFinding(Error(S::FileIdDiz, 3, 46, "too wide"), names),
              "file_id.diz:3:46: error: too wide");
    // Column 0 is left out together with its colon.
    EXPECT_EQ(FormatFinding(Warning(S::Nfo, 12, 0, "whole line"), names),
              "out/corvath98.nfo:12: warning: whole line");
    EXPECT_EQ(FormatFinding(Warning(S::ReleaseFolder, 0, 0, "zips there"), names),
              "out/Game-CVT: warning: zips there");
    EXPECT_EQ(FormatFinding(Error(S::Tags, 2, 5, "lost"), names), "tags:2:5: error: lost");
    EXPECT_EQ(FormatFinding(Error(S::ReleaseNotes, 1, 1, "a"), names),
              "release-notes:1:1: error: a");
    EXPECT_EQ(FormatFinding(Error(S::InstallNotes, 1, 1, "b"), names),
              "install-notes:1:1: error: b");
}

TEST(ReleaseChecks, PackingAfterAnErrorIsAskedWithNoAsTheDefault) {
    // Captured by reference, so changing it further down changes what the same callback answers.
    bool answer = false;
    Lines asked;
    // Records each question as well as answering it, so the test can tell not being asked from
    // being asked and answered yes.
    auto askDefaultNo = [&](const std::string& text) {
        asked.push_back("default No: " + text);
        return answer;
    };
    TFinding warning = Warning(S::ReleaseFolder, 0, 0, "zips there");
    TFinding error = Error(S::FileIdDiz, 3, 46, "too wide");
    // Without an error packing goes ahead unasked, for an empty list and for warnings alone. The
    // answer is still false here, so a question would also have made these two fail.
    EXPECT_TRUE(ConfirmPacking({}, askDefaultNo));
    EXPECT_TRUE(ConfirmPacking({warning}, askDefaultNo));
    EXPECT_TRUE(asked.empty());

    // The refusal is passed on as the result. The warning is not counted: the question speaks of 1
    // error for this list of two findings.
    EXPECT_FALSE(ConfirmPacking({warning, error}, askDefaultNo));
    answer = true;
    EXPECT_TRUE(ConfirmPacking({error, error}, askDefaultNo));
    // Exactly two questions, one per call that had an error, the second with the plural for 2.
    EXPECT_EQ(asked,
              (Lines{"default No: The release checks found 1 error in this release. Pack it "
                     "anyway?",
                     "default No: The release checks found 2 errors in this release. Pack it "
                     "anyway?"}));
}

}  // namespace
