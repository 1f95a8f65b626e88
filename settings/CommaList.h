// The comma list: the text form of a list of texts, as the tagFields and tagValues settings
// hold it. Items with blanks, control characters, quotes or commas are written in double quotes.
#pragma once

#include <string>
#include <vector>

std::string CommaListText(const std::vector<std::string>& items);
std::vector<std::string> ParseCommaList(const std::string& text);
