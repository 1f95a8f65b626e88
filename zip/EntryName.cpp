/*
 * Handles the separators of entry names on both systems and leaves the character sets to the
 * entryname functions. Separators are changed before encoding and after decoding.
 */
#include "zip/EntryName.h"

#include <algorithm>

#include "platform/Files.h"
#include "zip/EntryNameNative.h"

TStoredName EncodeEntryName(const std::string& name, bool keepUtf8) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::replace(slashed.begin(), slashed.end(), files::PathDelim, '/');
    // The flag is true even for a plain ASCII name, so an entry that carries bit 11 keeps it.
    if (keepUtf8) return {entryname::ToUtf8(slashed), true};
    return entryname::EncodeOwn(slashed);
}

std::string DecodeEntryName(const std::string& stored, const TNameContext& context) {
    std::string name = (context.flags & gpUtf8Name) != 0
                           ? entryname::FromUtf8(stored)
                           : entryname::DecodeWithoutUtf8Flag(stored, context);
    // A backslash written by a careless tool separates folders too, as it does when writing.
    std::replace(name.begin(), name.end(), '/', files::PathDelim);
    std::replace(name.begin(), name.end(), '\\', files::PathDelim);
    return name;
}
