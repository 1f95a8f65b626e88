#include "app/Cp437Editor.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "app/Cp437Text.h"
#include "app/Fonts.h"
#include "release/TextLines.h"

TCp437Editor::TCp437Editor(Wrap wrap, QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFont(Cp437Font());
    document()->setDefaultFont(Cp437Font());
    setLineWrapMode(wrap == Wrap::AtWidth ? WidgetWidth : NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A typed tab would have no byte of its own in the text; Tab moves the focus instead.
    setTabChangesFocus(true);
    applyLineHeight();
}

// The raw text keeps no-break spaces (byte 0xFF), which the plain-text view turns into spaces.
std::vector<std::string> TCp437Editor::Lines() const {
    return TextToCp437Lines(document()->toRawText());
}

std::vector<std::string> TCp437Editor::DisplayedLines() const {
    std::vector<std::string> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            lines.push_back(QStringToCp437(block.text()));
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            lines.push_back(QStringToCp437(block.text().mid(line.textStart(), line.textLength())));
        }
    }
    // As in Lines(), the empty line after the last line break is no line.
    if (document()->lastBlock().text().isEmpty() && !lines.empty()) lines.pop_back();
    return lines;
}

void TCp437Editor::SetLines(const std::vector<std::string>& lines) {
    setPlainText(Cp437LinesToText(lines));
    applyLineHeight();
}

void TCp437Editor::LoadFromFile(const std::string& path) { SetLines(LoadLines(path)); }

// The font's own line spacing is fractional, which leaves seams between rows of blocks; whole
// pixels at the font's height close them. New lines take the format of the line they split.
void TCp437Editor::applyLineHeight() {
    QTextBlockFormat format;
    format.setLineHeight(qRound(QFontMetricsF(font()).height()), QTextBlockFormat::FixedHeight);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
}
