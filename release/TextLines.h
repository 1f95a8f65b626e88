// Line lists of 8-bit text, as the templates and editors hold them.
#pragma once

#include <string>
#include <vector>

// Splits text at line breaks (CR LF, LF or CR). A break at the very end adds no empty line, and
// empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

// The lines of a file read as bytes, without any character-set conversion. A backslash in the
// path reads as a separator too. Throws EFOpenError when the file cannot be opened.
std::vector<std::string> LoadLines(const std::string& path);
