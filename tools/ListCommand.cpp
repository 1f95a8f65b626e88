// veldrin-cli list: the directory of an archive as the reader loads it.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/Files.h"
#include "tools/Command.h"
#include "tools/Json.h"
#include "zip/ZipReader.h"

namespace {

struct TListArguments {
    bool assumeBad = false, json = false;
    std::string archive;
};

// The value is padded with zeros to at least this many digits: Hex(0x800, 4) gives 0x0800. The
// buffer has room for the prefix, 13 digits and the terminating null; a 32-bit value needs no more
// than eight digits, but a greater width than 13 would be cut off.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The entry's name with '/' between its folders, as the archive stores it.
std::string EntryName(const TZipHeaderInfo& e) {
    std::string name = e.FullName();
    // Changes the copy, not the reader's entry; where PathDelim is already '/' the loop alters
    // nothing.
    for (char& c : name)
        if (c == files::PathDelim) c = '/';
    return name;
}

// Tabs separate the fields, and the last line begins with the word end in place of a name.
// PrintJson uses the same labels as its keys, so a field added or renamed here belongs there too.
void PrintText(const TZipReader& zip) {
    for (int i = 0; i < zip.EntryCount(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        std::cout << EntryName(e) << "\tmethod=" << e.CompressionMethod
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
}

// The same fields under the names of the text form, the numbers as numbers.
void PrintJson(const TZipReader& zip) {
    TJsonWriter json(std::cout);
    json.BeginObject().Key("entries").BeginArray();
    for (int i = 0; i < zip.EntryCount(); ++i) {
        const TZipHeaderInfo& e = zip.Entry(i);
        json.BeginObject().Key("name").String(EntryName(e));
        json.Key("method").Number(e.CompressionMethod).Key("flags").Number(e.GeneralPurposeFlags);
        // Number takes a signed 64-bit value, so a CRC of 0xFFFFFFFF is written as 4294967295 and
        // not as a negative number.
        json.Key("crc").Number(e.Crc32).Key("csize").Number(e.CompressedSize);
        json.Key("usize").Number(e.UncompressedSize).Key("offset").Number(e.RelativeOffset);
        json.Key("int").Number(e.InternalAttributes).Key("ext").Number(e.ExternalAttributes);
        json.End();
    }
    const TEndCentral& end = zip.EndCentral();
    // The first End closes the entries array, which leaves the outer object open for its second
    // key.
    json.End().Key("end").BeginObject();
    json.Key("disk").Number(end.ThisDiskNumber).Key("cdisk").Number(end.CentralStartDisk);
    json.Key("entries").Number(end.EntriesOnThisDisk).Key("total").Number(end.TotalEntries);
    json.Key("cdsize").Number(end.CentralDirectorySize);
    json.Key("cdoffset").Number(end.CentralDirectoryOffset);
    json.Key("comment").Number(end.ZipCommentLength);
    // One End for the end record and one for the outer object; the latter empties the writer's
    // stack and so adds the final line break.
    json.End().End();
}

// Printing starts only once OpenArchive has returned, so an exception from it leaves standard
// output without a partial listing.
int Run(const TListArguments& a) {
    TZipReader zip;
    zip.SetZipName(files::FullPath(a.archive));
    zip.SetIncompleteZipMode(a.assumeBad ? izAssumeBad : izAssumeMulti);
    zip.OpenArchive();
    if (a.json)
        PrintJson(zip);
    else
        PrintText(zip);
    // The notice goes to standard error, so that with --json standard output still holds a single
    // document. It does not change the exit status, which stays 0. The listed count is
    // dereferenced only after CountDisagrees has returned true.
    if (zip.CountDisagrees())
        std::cerr << "veldrin-cli list: the end record of \"" << a.archive << "\" counts "
                  << *zip.ListedEntries() << " entries, but " << zip.EntryCount()
                  << " were found\n";
    return 0;
}

}  // namespace

TCommandRun AddListCommand(CLI::App& app) {
    // The options are bound to these fields and fill them when the command line is parsed, after
    // this function has returned. The returned function shares their ownership, so they live at
    // least as long as it can be run.
    auto a = std::make_shared<TListArguments>();
    CLI::App* list = app.add_subcommand("list", "Prints the directory of ARCHIVE");
    list->add_flag("--assume-bad", a->assumeBad,
                   "Rebuild the directory of an archive without its end record from its local "
                   "headers");
    list->add_flag("--json", a->json, "Print the directory as one JSON document");
    list->add_option("ARCHIVE", a->archive, "The archive to list")->required()->type_name("FILE");
    list->footer(
        "Prints one line per entry in archive order (name, method, flags, CRC-32, sizes, local\n"
        "header offset, attributes) and the end record. Without its end record an archive is\n"
        "refused, unless --assume-bad rebuilds it from its local headers. An end record whose\n"
        "count differs from the entries found is named on standard error. With --json the same\n"
        "fields, numbers as numbers: {\"entries\": [{\"name\", \"method\", ...}], \"end\": "
        "{...}}.");
    return [a] { return Run(*a); };
}
