// The code page 437 editors: bytes shown as drawn and given back unchanged, and block art that
// joins up on screen.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include "GuiHarness.h"
#include "platform/Files.h"
#include "widgets/Cp437Editor.h"
#include "widgets/Cp437Text.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Cp437Text, EveryByteButTheLineBreaksRoundTrips) {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != '\r') bytes += static_cast<char>(b);
    QString shown = Cp437ToQString(bytes);
    EXPECT_EQ(shown.size(), static_cast<qsizetype>(bytes.size()));
    EXPECT_EQ(QStringToCp437(shown), bytes);
    // Drawn as glyphs: a smiley, a full block, a double corner.
    EXPECT_EQ(Cp437ToQString("\x01\xDB\xC9"), QString::fromUtf8("\u263A\u2588\u2554"));
}

TEST(Cp437Text, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(QStringToCp437(QString::fromUtf8("\u00E9\u20AC\u2500\U0001F600")), "\x82?\xC4?");
    // Shown as kept: the same "?", line breaks as they are.
    EXPECT_EQ(Cp437Kept(QString::fromUtf8("\u00E9\u20AC\u2500\U0001F600\n\u2029")),
              QString::fromUtf8("\u00E9?\u2500?\n\u2029"));
    // In a line edit the cursor stays after what was typed, one "?" for two QChars.
    TCp437Validator validator;
    QString input = QString::fromUtf8("a\U0001F600b");
    int position = 3;
    validator.validate(input, position);
    EXPECT_EQ(input, QStringLiteral("a?b"));
    EXPECT_EQ(position, 2);
}

TEST(Cp437Text, LinesAndBreaks) {
    EXPECT_EQ(TextToCp437Lines(QStringLiteral("a\n\nb\n")), (Lines{"a", "", "b"}));
    EXPECT_EQ(TextToCp437Lines(QString()), Lines{});
    Lines lines{"", "\xDB\xDB", ""};
    EXPECT_EQ(TextToCp437Lines(Cp437LinesToText(lines)), lines);
}

class Cp437EditorTest : public GuiTest {};

TEST_F(Cp437EditorTest, HoldsBytesAsLoadedAndTyped) {
    TCp437Editor editor(TCp437Editor::Wrap::None);
    std::string file = folder / "art.nfo";
    files::WriteFileAtomically(file, "\xC9\xCD\xBB\r\n\xBA\x01\xFF\xBA\n\xC8\xCD\xBC");
    editor.LoadFromFile(file);
    EXPECT_EQ(editor.Lines(), (Lines{"\xC9\xCD\xBB", "\xBA\x01\xFF\xBA", "\xC8\xCD\xBC"}));

    // A missing file leaves the text as it was.
    EXPECT_ANY_THROW(editor.LoadFromFile(folder / "missing.nfo"));
    EXPECT_EQ(editor.Lines().size(), 3u);

    editor.clear();
    TypeText(editor, QString::fromUtf8("\u00E9\u20AC"));
    EXPECT_EQ(editor.Lines(), Lines{"\x82?"});
}

// What code page 437 lacks shows as "?" the moment it is typed or pasted, not only when the text
// is taken.
TEST_F(Cp437EditorTest, ShowsAtOnceWhatWillBeStored) {
    TCp437Editor editor(TCp437Editor::Wrap::None);
    editor.SetLines({"\xDB"});
    editor.moveCursor(QTextCursor::End);
    TypeText(editor, QString::fromUtf8("\u20AC\u00E9\U0001F600x"));
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("\u2588\n?\u00E9?x"));
    EXPECT_EQ(editor.textCursor().position(), editor.toPlainText().size());  // typing goes on
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("\u2588\n"));

    QApplication::clipboard()->setText(QString::fromUtf8("\u20AC1\n\u0416\t2"));
    editor.paste();
    QInputMethodEvent composed;  // a character made with the input method
    composed.setCommitString(QString::fromUtf8("\u20AC"));
    QApplication::sendEvent(&editor, &composed);
    EXPECT_EQ(editor.toPlainText(), QString::fromUtf8("\u2588\n?1\n??2?"));
    EXPECT_EQ(editor.Lines(), (Lines{"\xDB", "?1", "??2?"}));
}

TEST_F(Cp437EditorTest, DisplayedLinesFollowTheWrapping) {
    std::string longLine;
    for (int word = 0; word < 30; ++word) longLine += "word" + std::to_string(word) + " ";
    for (auto wrap : {TCp437Editor::Wrap::AtWidth, TCp437Editor::Wrap::None}) {
        TCp437Editor editor(wrap);
        editor.resize(300, 200);
        editor.SetLines({longLine, "", "short"});
        editor.show();
        QCoreApplication::processEvents();
        std::vector<std::string> shown = editor.DisplayedLines();
        if (wrap == TCp437Editor::Wrap::None) {
            EXPECT_EQ(shown, editor.Lines());
            continue;
        }
        ASSERT_GT(shown.size(), 3u);
        std::string joined;
        for (std::size_t i = 0; i + 2 < shown.size(); ++i) joined += shown[i];
        EXPECT_EQ(joined, longLine);  // the pieces make up the line
        EXPECT_EQ(shown[shown.size() - 2], "");
        EXPECT_EQ(shown.back(), "short");
    }
}

// Rows of full blocks and double lines touch: no lighter seam between one line and the next.
TEST_F(Cp437EditorTest, BlockArtJoinsUp) {
    TCp437Editor editor(TCp437Editor::Wrap::None);
    editor.resize(300, 200);
    editor.SetLines({"\xDB\xDB\xDB\xDB", "\xDB\xDB\xDB\xDB", "\xDB\xDB\xDB\xDB", "\xBA  \xBA",
                     "\xBA  \xBA", "\xBA  \xBA"});
    editor.show();
    QCoreApplication::processEvents();
    SaveScreen(editor, QStringLiteral("editor-block-art"));
    QImage image = editor.viewport()->grab().toImage();
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 96; };

    QRect blocks;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (dark(x, y)) blocks |= QRect(x, y, 1, 1);
    ASSERT_FALSE(blocks.isEmpty());
    int lineHeight = qRound(QFontMetricsF(editor.font()).height());
    int charWidth = editor.fontMetrics().horizontalAdvance(QChar(0x2588));

    // Down the middle of the block rows: one dark run three lines high.
    int x = blocks.left() + 2 * charWidth;
    int y = blocks.top();
    while (y < image.height() && dark(x, y)) ++y;
    EXPECT_GE(y - blocks.top(), 3 * lineHeight - 2)
        << "a seam after " << y - blocks.top() << " pixels";

    // The first double line's left stroke runs on from the blocks to the last row.
    int strokeX = blocks.left();
    while (strokeX < blocks.right() && !dark(strokeX, y + lineHeight)) ++strokeX;
    for (int sy = y; sy < blocks.bottom(); ++sy)
        ASSERT_TRUE(dark(strokeX, sy)) << "gap at row " << sy - blocks.top();
}

}  // namespace
