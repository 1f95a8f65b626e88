// The user's base folders on Linux, after the XDG base directory rules: the variable when it is
// set to an absolute path, else the usual folder below $HOME, else the temporary folder (no home
// at all: still working, if short-lived). Without trailing separator.
#pragma once

#include <string>

namespace files {

std::string XdgConfigHome();  // $XDG_CONFIG_HOME, ~/.config
std::string XdgDataHome();    // $XDG_DATA_HOME, ~/.local/share

}  // namespace files
