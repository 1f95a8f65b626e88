// rawdeflate IN OUT [LEVEL]: zlib's raw deflate of one file with the settings of the zip writer
// (32 KiB window, memory level 9) and nothing else, the yardstick of zip-bench.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rawdeflate IN OUT [LEVEL]\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!in || !out) return 1;
    z_stream z{};
    if (deflateInit2(&z, argc > 3 ? std::atoi(argv[3]) : 6, Z_DEFLATED, -15, 9,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return 1;
    std::vector<unsigned char> input(32768), output(65536);
    int flush = Z_NO_FLUSH;
    do {
        z.avail_in = static_cast<uInt>(std::fread(input.data(), 1, input.size(), in));
        z.next_in = input.data();
        if (z.avail_in == 0) flush = Z_FINISH;
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            deflate(&z, flush);
            std::fwrite(output.data(), 1, output.size() - z.avail_out, out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}
