// Test helper started by the process tests: writes its arguments, one per line, into the file
// named by its first argument (a relative name lands in its working folder). "--sleep MS" makes
// it wait that long and write nothing; "--print N" writes N numbered lines to standard output,
// then "last" to standard error, and ends with exit code 4; without arguments it ends with exit
// code 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    if (argc == 3 && std::strcmp(argv[1], "--sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--print") == 0) {
        for (int i = 1; i <= std::atoi(argv[2]); ++i) std::printf("line %d\n", i);
        std::fflush(stdout);
        std::fputs("last\n", stderr);
        return 4;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 2;
    for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 3;
}
