// A text editor for code page 437 text (the NFO, file_id.diz and notes editors): shows the bytes
// as drawn in a fixed-pitch font, with rows close enough for block art to join, and hands its
// text back as a line list of bytes. What is typed, composed, pasted or dropped shows at once as
// the code page keeps it.
#pragma once

#include <QTextEdit>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TCp437Editor : public QTextEdit {
    Q_OBJECT
public:
    enum class Wrap { None, AtWidth };
    explicit TCp437Editor(Wrap wrap, QWidget* parent = nullptr);

    std::vector<std::string> Lines() const;
    // The lines as shown: with wrapping on, each wrapped piece of a line is a line of its own.
    std::vector<std::string> DisplayedLines() const;
    // The same lines as typed, in the libraries' own text, before code page 437 put "?" for what
    // it lacks: Lines() and DisplayedLines() line for line.
    std::vector<std::string> TypedLines() const;
    std::vector<std::string> DisplayedTypedLines() const;
    // Puts the cursor at a line (counted as DisplayedLines() counts them, from 1) and a column
    // (from 1; 0 is the line's start), shows it and takes the focus.
    void MoveCursorTo(std::size_t line, std::size_t column);
    // A wrapping editor wraps its words within this many characters, or at its width when none
    // is given. Resizing the editor then changes no line.
    void SetWrapColumn(std::optional<std::size_t> column);
    std::optional<std::size_t> WrapColumn() const { return wrapColumn_; }
    void SetLines(const std::vector<std::string>& lines);
    // Replaces the lines by the file's; on an error the editor keeps its text.
    void LoadFromFile(const std::string& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void ApplyLineHeight();
    // Each displayed line's block and its text.
    struct TDisplayedLine {
        int position;  // in the document
        QString text;
    };
    std::vector<TDisplayedLine> displayedLines() const;

    std::optional<std::size_t> wrapColumn_;
};
