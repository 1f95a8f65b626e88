/*
 * Walks a folder tree depth first with a stack of whole folder listings instead of recursive
 * calls. The constructor lists the start folder, and each NextFile call resumes at the top
 * listing's index, pushing a listing for a subfolder and popping it when it runs out. The stack
 * and its indexes are the whole state between calls.
 */
#include "zip/DirSearch.h"

#include "platform/Exception.h"
#include "zip/Wildcard.h"

bool HoldsBackslash(const files::TDirEntry& entry) {
    return entry.name.find('\\') != std::string::npos;
}

TDirSearch::TDirSearch(const std::string& startFolder, bool recurse, const std::string& mask)
    : mask_(mask), recurse_(recurse) {
    Push(files::IncludeTrailingDelimiter(startFolder));
}

void TDirSearch::Push(const std::string& path) {
    TSearchData data;
    data.path = path;
    data.entries = files::ListDirectory(path.empty() ? std::string(".") : path);
    stack_.push_back(std::move(data));
}

std::string TDirSearch::NextFile(files::TDirEntry& entry) {
    while (!stack_.empty()) {
        TSearchData& top = stack_.back();
        if (top.index >= top.entries.size()) {
            stack_.pop_back();
            // While a subfolder is searched, its parent's index still points at it. Without this
            // step the parent would push the same subfolder again without end.
            if (!stack_.empty()) ++stack_.back().index;  // past the subfolder just finished
            continue;
        }
        const files::TDirEntry& current = top.entries[top.index];
        if ((current.attributes & files::faDirectory) != 0) {
            // The test on the first character also drops "." and "..", which would lead back into
            // folders already open.
            if (!recurse_ || current.name.starts_with('.')) {
                ++top.index;
                continue;
            }
            if (HoldsBackslash(current)) {  // for the caller to report, not searched
                entry = current;
                ++top.index;
                return top.path + entry.name;
            }
            // Relative to where the start folder is, as the start folder was given.
            const std::string sub = files::IncludeTrailingDelimiter(top.path + current.name);
            // The stack counts the start folder too: with MaxLevels 21 it holds that folder and 20
            // levels below it, and the next level down raises.
            if (stack_.size() == MaxLevels)
                throw EInOutError("Folder \"" + sub + "\" lies more than " +
                                  std::to_string(MaxLevels - 1) + " levels below \"" +
                                  stack_.front().path + "\"");
            Push(sub);  // invalidates `top`
            continue;
        }
        // A name without an extension is tested with a "." added, so that "*.*" matches it.
        const bool matches = WildcardMatch(
            mask_, current.name.find('.') == std::string::npos ? current.name + "." : current.name);
        ++top.index;
        if (matches) {
            // The index was advanced first so that the next call resumes after this file, hence
            // the step back by one.
            entry = top.entries[top.index - 1];
            return top.path + entry.name;
        }
    }
    return {};
}
