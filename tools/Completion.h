// The bash completion of veldrin-cli, written from the program's own declaration of its commands
// and options by the hidden command `veldrin-cli bash-completion` when the program is built.
#pragma once

#include <string>

#include "tools/Command.h"

namespace CLI {
class Option;
}

// The words the completion offers for the value of `option`, as compgen -W takes them: the
// list is expanded when a word is completed, so "$(nproc)" counts the user's cores. Without
// them an option offers the choices of its check ("{a,b,c}"), folders for the type name DIR,
// files for FILE, and nothing for any other value.
void CompleteValues(CLI::Option* option, std::string words);

// Adds the hidden command; it must come last, after the commands it describes.
TCommandRun AddCompletionCommand(CLI::App& app);
