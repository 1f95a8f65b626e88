// The entry as the shell verb "pack" of the Directory class. Machine-wide classes live below
// HKEY_CLASSES_ROOT, which only administrators may change; for everyone else the same keys go
// below HKEY_CURRENT_USER\Software\Classes, which the shell reads for that user.
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "shell/FolderMenu.h"

namespace shell {

const char* const FileManagerName = "Explorer";

namespace {

constexpr const char* VerbKey = "\\Directory\\shell\\pack";
constexpr const char* CommandKey = "\\Directory\\shell\\pack\\command";
constexpr const char* UserClasses = "\\Software\\Classes";

struct TClassesPlace {
    TRegRoot root;
    const char* prefix;  // the classes' key below the root
    const char* name;    // for messages
};
constexpr TClassesPlace MachineClasses{TRegRoot::ClassesRoot, "", "HKEY_CLASSES_ROOT"};
constexpr TClassesPlace OwnClasses{TRegRoot::CurrentUser, UserClasses,
                                   "HKEY_CURRENT_USER\\Software\\Classes"};

// Both parts quoted, so that the program receives one parameter whatever blanks either path holds.
std::string Command(const std::string& programPath) { return "\"" + programPath + "\" \"%1\""; }

// Writes `value` as the default value of `key`, creating the key; false when refused.
bool WriteDefault(TRegistry& registry, const std::string& key, const std::string& value) {
    if (!registry.OpenKey(key, true)) return false;
    try {
        registry.WriteString("", value);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

bool WriteEntry(const TClassesPlace& place, const std::string& programPath) {
    TRegistry registry(place.root);
    return WriteDefault(registry, std::string(place.prefix) + VerbKey, MenuText) &&
           WriteDefault(registry, std::string(place.prefix) + CommandKey, Command(programPath));
}

void DeleteEntry(const TClassesPlace& place) {
    TRegistry registry(place.root);
    registry.DeleteKey(std::string(place.prefix) + VerbKey);  // with its command key
}

}  // namespace

void Register(const std::string& programPath) {
    if (WriteEntry(MachineClasses, programPath)) return;
    DeleteEntry(MachineClasses);  // a verb written before its command was refused
    if (WriteEntry(OwnClasses, programPath)) return;
    throw ERegistryException(std::string("The folder menu entry cannot be written: the registry "
                                         "refused the key \"") +
                             MachineClasses.name + VerbKey + "\" and the key \"" + OwnClasses.name +
                             VerbKey + "\".");
}

void Unregister() {
    // The user's own copy first: while it exists, HKEY_CLASSES_ROOT shows that copy.
    DeleteEntry(OwnClasses);
    DeleteEntry(MachineClasses);
}

}  // namespace shell
