// Test helper: one registry operation per run, so that tests can act on the hive file from
// other processes (the hive file comes from VELDRIN_REGISTRY as in the program).
//   hive_tool [--crash-before-rename] set KEY NAME sz|dword VALUE
//   hive_tool get KEY NAME          prints "sz:TEXT", "dword:N" or "missing"; exit 2 without the
//   key hive_tool fill KEY PREFIX COUNT writes PREFIX0 .. PREFIX<COUNT-1> as dwords, one write each
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Registry.h"

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--crash-before-rename") == 0) {
        files::SetAtomicFaultHook([](files::TAtomicStep step, const std::string&) {
            if (step == files::TAtomicStep::Rename) _exit(3);
            return false;
        });
        ++first;
    }
    if (argc - first < 3) return 1;
    std::string command = argv[first], key = argv[first + 1], name = argv[first + 2];
    TRegistry reg;
    if (command == "set" && argc - first == 5) {
        if (!reg.OpenKey(key, true)) return 2;
        if (std::strcmp(argv[first + 3], "dword") == 0)
            reg.WriteInteger(name, std::stoi(argv[first + 4]));
        else
            reg.WriteString(name, argv[first + 4]);
        return 0;
    }
    if (command == "get") {
        if (!reg.OpenKey(key, false)) return 2;
        switch (reg.GetDataType(name)) {
            case TRegDataType::None:
                std::printf("missing\n");
                break;
            case TRegDataType::Integer:
                std::printf("dword:%d\n", int(reg.ReadInteger(name)));
                break;
            default:
                std::printf("sz:%s\n", reg.ReadString(name).c_str());
                break;
        }
        return 0;
    }
    if (command == "fill" && argc - first == 4) {
        int count = std::stoi(argv[first + 3]);
        for (int i = 0; i < count; ++i) {
            if (!reg.OpenKey(key, true)) return 2;
            reg.WriteInteger(name + std::to_string(i), i);
        }
        return 0;
    }
    return 1;
}
