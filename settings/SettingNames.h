// The values of the program's Settings key: each name with its default, in one place so that the
// readers cannot drift apart. Where a reader uses another default on purpose, that is here too.
#pragma once

#ifdef _WIN32
#define VELDRIN_SETTING_DELIM "\\"
#else
#define VELDRIN_SETTING_DELIM "/"
#endif

struct TTextSetting {
    const char* name;
    const char* byDefault;
};
struct TIntSetting {
    const char* name;
    int byDefault;
};
struct TFlagSetting {
    const char* name;
    bool byDefault;
};

namespace setting {

inline constexpr TTextSetting CurrentVersion{"CurrentVersion", "0"};
inline constexpr TTextSetting LastSourceDir{"lastSourceDir", ""};
inline constexpr TTextSetting LastBaseDir{"lastBaseDir", ""};
// The main window's last source and base folders, newest first, as comma lists.
inline constexpr TTextSetting RecentSourceFolders{"recentSourceFolders", ""};
inline constexpr TTextSetting RecentBaseFolders{"recentBaseFolders", ""};
inline constexpr TIntSetting LastArchiver{"LastArchiver", 0};  // 0 ARJ, 1 RAR, 2 ACE
inline constexpr TFlagSetting RecurseFolders{"recurseFolders", true};

// Comma lists. The main window and the preferences dialog read tagValues with different defaults.
inline constexpr TTextSetting TagFields{
    "tagFields", "Release-Name,Date,Supplier,Cracker,Packager,Protection,OS,Disks"};
inline constexpr TTextSetting TagValues{
    "tagValues", ",,\"Team Corvath\",\"Team Corvath\",\"Team Corvath\",serial,Win32,"};
inline constexpr const char* TagValuesInDialog = ",,,,,serial,Win32,";

inline constexpr TTextSetting PackagedFolder{"packagedFolder",
                                             ""};  // the main window's base folder
inline constexpr const char* PackagedFolderInDialog = "output" VELDRIN_SETTING_DELIM;

inline constexpr TTextSetting CleanNFO{"cleanNFO", "clean" VELDRIN_SETTING_DELIM "corvath98.nfo"};
inline constexpr const char* CleanNFOInOuterBuild = "corvath98.nfo";  // only its file name is used
inline constexpr TTextSetting CleanFileIdDiz{"cleanFileIdDiz",
                                             "clean" VELDRIN_SETTING_DELIM "file_id.diz"};
inline constexpr const char* CleanFileIdDizInOuterBuild = "file_id.diz";

inline constexpr TTextSetting OtherFile{"otherFile",
                                        ""};  // the outer build's default: no additional file
inline constexpr const char* OtherFileInDialog = "otherfiles" VELDRIN_SETTING_DELIM "tolva98.nfo";

// The limits of the release checks: the columns and lines of a file_id.diz that file lists show,
// and the columns of an NFO line in a text viewer.
inline constexpr TIntSetting CheckFileIdDizWidth{"checkFileIdDizWidth", 45};
inline constexpr TIntSetting CheckFileIdDizLines{"checkFileIdDizLines", 10};
inline constexpr TIntSetting CheckNfoWidth{"checkNfoWidth", 80};

// What the outer build adds to a release: an SFV file listing the zips' CRC-32s, and each zip's
// own disk number in its file_id.diz.
inline constexpr TFlagSetting WriteSfv{"writeSfv", false};
inline constexpr TFlagSetting DiskNumbers{"diskNumbers", false};

// How many zips the outer build writes at a time; 0 is one for each core, 1 one after the other.
inline constexpr TIntSetting ZipJobs{"zipJobs", 0};

inline constexpr TTextSetting GroupName{"GroupName", "Corvath PC"};
inline constexpr TTextSetting ShortName{"ShortName", "CVT"};

// Values of each archiver's key below Settings\archivers\ ("arj", "rar", "ace"); their defaults
// belong to the drivers.
inline constexpr const char* ArchiversSubKey = "archivers";
inline constexpr const char* OtherParams = "otherParams";
inline constexpr const char* VolumeSize = "volumeSize";
inline constexpr const char* CompressionType = "compressionType";

}  // namespace setting

#undef VELDRIN_SETTING_DELIM
