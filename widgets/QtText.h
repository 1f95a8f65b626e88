// Conversions between Qt's strings and the libraries' 8-bit strings, which hold UTF-8 on Linux
// and the ANSI code page on Windows.
#pragma once

#include <QString>
#include <string>

inline std::string ToStd(const QString& text) {
#ifdef _WIN32
    return text.toLocal8Bit().toStdString();
#else
    return text.toStdString();
#endif
}

inline QString FromStd(const std::string& text) {
#ifdef _WIN32
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
#else
    return QString::fromStdString(text);
#endif
}
