/*
 * Converts text between Qt strings and code page 437 bytes, one character to one byte, and between
 * a whole editor text and a list of lines.
 */
#include "app/Cp437Text.h"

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
    // UCS-4 holds a surrogate pair as one character, so an emoji gives one question mark, not two.
    for (char32_t ch : text.toUcs4()) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = '\n';
        int byte = codepage::UnicodeToCp437(ch, true);
        bytes += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return bytes;
}

QString Cp437LinesToText(const std::vector<std::string>& lines) {
    QString text;
    // The last line gets its break too: "a" and "b" become "a\nb\n", and an empty list an empty
    // text.
    for (const std::string& line : lines) text += Cp437ToQString(line) + QLatin1Char('\n');
    return text;
}

std::vector<std::string> TextToCp437Lines(const QString& text) {
    return SplitLines(QStringToCp437(text));
}
