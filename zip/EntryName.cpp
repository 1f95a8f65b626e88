#include "zip/EntryName.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Files.h"

TStoredName EncodeEntryName(const std::string& name, bool keepUtf8) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::replace(slashed.begin(), slashed.end(), files::PathDelim, '/');
    if (keepUtf8) return {slashed, true};
#ifdef _WIN32
    return {codepage::CharToOem(slashed), false};
#else
    if (codepage::RepresentableInCp437(slashed)) return {codepage::CharToOem(slashed), false};
    return {slashed, true};
#endif
}

std::string DecodeEntryName(const std::string& stored, bool utf8) {
    std::string name = utf8 ? stored : codepage::OemToChar(stored);
    // A backslash written by a careless tool separates folders too, as it does when writing.
    std::replace(name.begin(), name.end(), '/', files::PathDelim);
    std::replace(name.begin(), name.end(), '\\', files::PathDelim);
    return name;
}
