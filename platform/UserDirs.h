// The user's base folders on Linux, after the XDG base directory rules: the variable when it is
// set to an absolute path, else the usual folder below $HOME. Without trailing separator; empty
// when neither the variable nor $HOME is set, which each caller answers in its own way.
#pragma once

#include <string>

namespace files {

std::string XdgConfigHome();  // $XDG_CONFIG_HOME, ~/.config
std::string XdgDataHome();    // $XDG_DATA_HOME, ~/.local/share
// The settings hive: $VELDRIN_REGISTRY if set, else <config home>/veldrin/registry.reg (below the
// temporary folder when there is no home at all).
std::string SettingsHivePath();

// The user's documents folder as `xdg-user-dir DOCUMENTS` names it: XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or a full path), else $HOME itself. Empty
// without $HOME.
std::string XdgDocumentsDir();

}  // namespace files
