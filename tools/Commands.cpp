/*
 * Keeps the table that ties each command's name to its usage text and to the function that runs
 * it, so that looking up a command and describing it draw on the same entry.
 */
#include "tools/Command.h"

// Each usage text starts with the synopsis and indents its description by two blanks. None ends in
// a newline, so whoever prints one has to add it.
const std::vector<TCliCommand>& CliCommands() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls give the same table.
    static const std::vector<TCliCommand> commands = {
        {"zip",
         "zip [-0..-9] [-r] [--action replace|update|freshen] [--root DIR] [--store-paths]\n"
         "    [--relative-paths] [--store-volumes] [--dispose] ARCHIVE [FILE...]\n"
         "  Writes ARCHIVE from the FILEs (bare names are looked for in DIR, wildcards are\n"
         "  searched, in subfolders too with -r); an existing ARCHIVE is updated. Prints the\n"
         "  number of files compressed. Defaults: level 6, update, no folders stored.\n"
         "  A FILE that exists but cannot be added is named on standard error, the others\n"
         "  are written, and the exit status is 1.",
         RunZipCommand},
        {"list",
         "list [--assume-bad] ARCHIVE\n"
         "  Prints one line per entry in archive order (name, method, flags, CRC-32, sizes,\n"
         "  local header offset, attributes) and the end record. Without its end record an\n"
         "  archive is refused, unless --assume-bad rebuilds it from its local headers.",
         RunListCommand},
        {"verify",
         "verify FOLDER\n"
         "  Tests every zip of the release folder FOLDER (each entry decompressed, its CRC-32\n"
         "  and size checked), compares the SFV file there with the zips and checks that the\n"
         "  disks run from 01 without a gap. Prints one line per problem; exit status 1 when\n"
         "  there is one.",
         RunVerifyCommand},
    };
    return commands;
}
