// Gives a test a registry of its own: on Linux a fresh hive file (VELDRIN_REGISTRY) in a temporary
// folder, on Windows the real registry with the test keys removed before and after the test.
#pragma once

#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "platform/Registry.h"

class RegistrySandbox {
public:
    // Keys below the roots that the test may use, wiped before and after it. They hold the
    // process id, because the Windows tests share one registry and run at the same time.
    static std::string UserKey() {
        return "\\Software\\Veldrin-Test\\" + std::to_string(TempFolder::Pid());
    }
    static std::string ClassesKey() {
        return "\\Veldrin-Test\\" + std::to_string(TempFolder::Pid());
    }

    RegistrySandbox() {
#ifdef _WIN32
        Wipe();
#else
        setenv("VELDRIN_REGISTRY", HiveFile().c_str(), 1);
#endif
    }
    ~RegistrySandbox() {
#ifdef _WIN32
        Wipe();
#else
        unsetenv("VELDRIN_REGISTRY");
#endif
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    std::string HiveFile() const { return folder_ / "registry.reg"; }
    const TempFolder& Folder() const { return folder_; }

private:
    static void Wipe() {
        TRegistry user(TRegRoot::CurrentUser);
        user.DeleteKey(UserKey());
        TRegistry classes(TRegRoot::ClassesRoot);
        classes.DeleteKey(ClassesKey());
    }

    TempFolder folder_;
};
