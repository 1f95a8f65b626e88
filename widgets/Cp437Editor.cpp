#include "widgets/Cp437Editor.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>

#include "release/TextLines.h"
#include "widgets/Cp437Text.h"
#include "widgets/Fonts.h"
#include "widgets/QtText.h"

TCp437Editor::TCp437Editor(Wrap wrap, QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFont(Cp437Font());
    document()->setDefaultFont(Cp437Font());
    setLineWrapMode(wrap == Wrap::AtWidth ? WidgetWidth : NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A typed tab would have no byte of its own in the text; Tab moves the focus instead.
    setTabChangesFocus(true);
    ApplyLineHeight();
}

// The raw text keeps no-break spaces (byte 0xFF), which the plain-text view turns into spaces.
std::vector<std::string> TCp437Editor::Lines() const {
    return TextToCp437Lines(document()->toRawText());
}

std::vector<TCp437Editor::TDisplayedLine> TCp437Editor::displayedLines() const {
    // Qt lays the text out lazily, and an editor on a page never shown may not be laid out yet;
    // asking for the layout's size completes it.
    document()->documentLayout()->documentSize();
    std::vector<TDisplayedLine> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            lines.push_back({block.position(), block.text()});
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            QString piece = block.text().mid(line.textStart(), line.textLength());
            // Spaces at a wrap may hang past the column, where they show nowhere.
            if (wrapColumn_ && static_cast<std::size_t>(piece.size()) > *wrapColumn_) {
                qsizetype text = piece.size();
                while (text > 0 && piece.at(text - 1) == QLatin1Char(' ')) --text;
                piece.truncate(std::max(static_cast<qsizetype>(*wrapColumn_), text));
            }
            lines.push_back({block.position() + line.textStart(), piece});
        }
    }
    // As in Lines(), the empty line after the last line break is no line.
    if (document()->lastBlock().text().isEmpty() && !lines.empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> TCp437Editor::DisplayedLines() const {
    std::vector<std::string> lines;
    for (const TDisplayedLine& line : displayedLines()) lines.push_back(QStringToCp437(line.text));
    return lines;
}

std::vector<std::string> TCp437Editor::DisplayedTypedLines() const {
    std::vector<std::string> lines;
    for (const TDisplayedLine& line : displayedLines()) lines.push_back(ToStd(line.text));
    return lines;
}

std::vector<std::string> TCp437Editor::TypedLines() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return SplitLines(ToStd(text));
}

void TCp437Editor::MoveCursorTo(std::size_t line, std::size_t column) {
    std::vector<TDisplayedLine> lines = displayedLines();
    if (line == 0 || line > lines.size()) return;
    const TDisplayedLine& shown = lines[line - 1];
    qsizetype offset =
        std::min(static_cast<qsizetype>(column > 0 ? column - 1 : 0), shown.text.size());
    QTextCursor cursor(document());
    cursor.setPosition(shown.position + static_cast<int>(offset));
    setTextCursor(cursor);
    ensureCursorVisible();
    setFocus();
}

// Words wrap inside a width of `column` cells; Qt's own fixed-column mode would break them
// anywhere. The document's margins take their share of that width, and half a cell more keeps
// rounding from losing the last one.
void TCp437Editor::SetWrapColumn(std::optional<std::size_t> column) {
    if (lineWrapMode() == NoWrap) return;
    wrapColumn_ = column;
    if (!column) {
        setLineWrapMode(WidgetWidth);
        return;
    }
    qreal advance = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('x'));
    qreal width =
        static_cast<qreal>(*column) * advance + 2 * document()->documentMargin() + advance / 2;
    setLineWrapColumnOrWidth(static_cast<int>(width));
    setLineWrapMode(FixedPixelWidth);
}

void TCp437Editor::SetLines(const std::vector<std::string>& lines) {
    setPlainText(Cp437LinesToText(lines));
    ApplyLineHeight();
}

// Typed text goes in as the code page keeps it, so the screen never shows a character that the
// text handed back would not hold.
void TCp437Editor::keyPressEvent(QKeyEvent* event) {
    QString kept = Cp437Kept(event->text());
    if (kept == event->text()) return QTextEdit::keyPressEvent(event);
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                       static_cast<quint16>(event->count()));
    QTextEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void TCp437Editor::inputMethodEvent(QInputMethodEvent* event) {
    QString kept = Cp437Kept(event->commitString());
    if (kept == event->commitString()) return QTextEdit::inputMethodEvent(event);
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&replaced);
}

void TCp437Editor::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) insertPlainText(Cp437Kept(source->text()));
}

void TCp437Editor::LoadFromFile(const std::string& path) { SetLines(LoadLines(path)); }

// The font's own line spacing is fractional, which leaves seams between rows of blocks; whole
// pixels at the font's height close them. New lines take the format of the line they split.
void TCp437Editor::ApplyLineHeight() {
    QTextBlockFormat format;
    format.setLineHeight(qRound(QFontMetricsF(font()).height()), QTextBlockFormat::FixedHeight);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
}
