// Test helper standing in for the program that a folder menu entry starts: writes its arguments,
// each ended by a zero byte, into the file named by VELDRIN_PROBE_OUTPUT. The file is written
// beside its name and renamed, so a test waiting for it never reads half of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* output = std::getenv("VELDRIN_PROBE_OUTPUT");
    if (!output || !*output) return 1;
    std::string part = std::string(output) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return 2;
    for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    if (std::fclose(out) != 0) return 3;
    return std::rename(part.c_str(), output) == 0 ? 0 : 4;
}
