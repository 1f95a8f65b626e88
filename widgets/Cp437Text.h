// Code page 437 text in the editors: every byte shows as the glyph it draws, and typed text goes
// back to bytes with "?" for a character that code page 437 lacks. Line breaks are the only bytes
// not kept exactly (CR LF, CR and LF all become one line break).
#pragma once

#include <QString>
#include <QValidator>
#include <string>
#include <vector>

QString Cp437ToQString(const std::string& bytes);
std::string QStringToCp437(const QString& text);
// The text as code page 437 keeps it, so the screen can show at once what will be stored: each
// character the code page lacks becomes its ASCII look-alike or "?"; line breaks stay as they are.
QString Cp437Kept(const QString& text);

// Shows typed text in a line edit as code page 437 keeps it.
class TCp437Validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// An editor's text from a line list (each line followed by a line break) and back (a break at
// the very end adds no line).
QString Cp437LinesToText(const std::vector<std::string>& lines);
std::vector<std::string> TextToCp437Lines(const QString& text);
