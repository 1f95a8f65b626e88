/*
 * Converts between the bytes of code page 437 and Qt's text, one character at a time. Cp437Kept
 * makes the round trip through the code page, so what it returns is what the bytes will show
 * later, and the validator applies it to a line edit. The two line-list functions build on the
 * plain conversions and add or split the line breaks.
 */
#include "widgets/Cp437Text.h"

#include <QList>

#include "platform/CodePage.h"
#include "release/TextLines.h"

QString Cp437ToQString(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char byte : bytes) {
        // Every glyph of code page 437 lies in the Basic Multilingual Plane.
        char32_t ch = codepage::Cp437ToUnicode(static_cast<std::uint8_t>(byte), true);
        text += QChar(static_cast<char16_t>(ch));
    }
    return text;
}

std::string QStringToCp437(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (char32_t ch : text.toUcs4()) {
        // A document's raw text parts its lines with these separators, which must become line
        // feeds before SplitLines can see them.
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = '\n';
        bytes += codepage::Cp437Text(ch, true);
    }
    return bytes;
}

QString Cp437Kept(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (char32_t ch : text.toUcs4()) {
        bool lineBreak = ch == '\n' || ch == '\r' || ch == QChar::ParagraphSeparator ||
                         ch == QChar::LineSeparator;
        if (lineBreak) {
            kept += QChar(static_cast<char16_t>(ch));
            continue;
        }
        // One character may give several bytes, so each is turned back by itself.
        for (char byte : codepage::Cp437Text(ch, true))
            kept += QChar(static_cast<char16_t>(
                codepage::Cp437ToUnicode(static_cast<std::uint8_t>(byte), true)));
    }
    return kept;
}

// A character outside the Basic Multilingual Plane is two QChars that become one "?", so the
// cursor may have to move back.
QValidator::State TCp437Validator::validate(QString& input, int& position) const {
    QString kept = Cp437Kept(input);
    if (kept != input) {
        // The part before the cursor is converted alone to find its new length: "a", a surrogate
        // pair and the cursor at 3 give "a?" and 2.
        position = static_cast<int>(Cp437Kept(input.left(position)).size());
        input = kept;
    }
    return Acceptable;
}

QString Cp437LinesToText(const std::vector<std::string>& lines) {
    QString text;
    // The last line gets its break too, so a list with one empty line differs from an empty list.
    for (const std::string& line : lines) text += Cp437ToQString(line) + QLatin1Char('\n');
    return text;
}

std::vector<std::string> TextToCp437Lines(const QString& text) {
    return SplitLines(QStringToCp437(text));
}
