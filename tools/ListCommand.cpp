// veldrin-cli list: the directory of an archive as the reader loads it.
#include <cstdio>
#include <iostream>

#include "platform/Files.h"
#include "tools/Command.h"
#include "zip/ZipReader.h"

namespace {

std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
    bool assumeBad = false;
    std::string archive;
    for (const std::string& arg : args) {
        if (arg == "--assume-bad")
            assumeBad = true;
        else if (!arg.empty() && arg[0] == '-')
            throw TUsageError("unknown option " + arg);
        else if (archive.empty())
            archive = arg;
        else
            throw TUsageError("more than one archive given");
    }
    if (archive.empty()) throw TUsageError("no archive given");

    TZipReader zip;
    zip.SetZipName(files::FullPath(archive));
    zip.SetIncompleteZipMode(assumeBad ? izAssumeBad : izAssumeMulti);
    zip.OpenArchive();
    for (int i = 0; i < zip.EntryCount(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        std::string name = e.FullName();
        for (char& c : name)
            if (c == files::PathDelim) c = '/';
        std::cout << name << "\tmethod=" << e.CompressionMethod
                  << "\tflags=" << Hex(e.GeneralPurposeFlags, 4) << "\tcrc=" << Hex(e.Crc32, 8)
                  << "\tcsize=" << e.CompressedSize << "\tusize=" << e.UncompressedSize
                  << "\toffset=" << e.RelativeOffset << "\tint=" << e.InternalAttributes
                  << "\text=" << Hex(e.ExternalAttributes, 8) << "\n";
    }
    const TEndCentral& end = zip.EndCentral();
    std::cout << "end\tdisk=" << end.ThisDiskNumber << "\tcdisk=" << end.CentralStartDisk
              << "\tentries=" << end.EntriesOnThisDisk << "\ttotal=" << end.TotalEntries
              << "\tcdsize=" << end.CentralDirectorySize
              << "\tcdoffset=" << end.CentralDirectoryOffset << "\tcomment=" << end.ZipCommentLength
              << "\n";
    return 0;
}
