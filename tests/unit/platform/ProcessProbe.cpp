// Test helper started by the process tests: writes its arguments, one per line, into the file
// named by its first argument (a relative name lands in its working folder).
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 2;
    for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 3;
}
