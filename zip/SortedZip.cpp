/*
 * Keeps zip entries in a vector ordered by one sort mode. CompareZipEntries defines that order,
 * Find runs a binary search for the first entry not before a key, and Add starts from that place
 * and searches on for where the new entry goes. Since every position rests on the comparison, a
 * change to a compared field of a stored entry must not alter its place.
 */
#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "zip/DosDateTime.h"
#include "zip/Percent.h"
#include "zip/ZipRecords.h"

namespace {

// Byte by byte, a-z taken as A-Z, a proper prefix first.
int CompareNames(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(UpperAscii(a[i])) -
                      static_cast<unsigned char>(UpperAscii(b[i]));
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Larger (or newer) B goes first; never equal.
int LargestFirst(std::uint64_t a, std::uint64_t b) { return b > a ? 1 : -1; }

// Compressed size as a percentage of the uncompressed one.
int RatePercent(const TZipHeaderInfo& e) {
    return RoundedPercent(e.CompressedSize, e.UncompressedSize);
}

// Converts the packed DOS value to a tick count, so that dates compare as plain integers.
std::int64_t DateKey(const TZipHeaderInfo& e) {
    return DosDateTimeToDateTime(e.LastModDateTime).time_since_epoch().count();
}

}  // namespace

// Negative means a goes first. The date and size modes answer -1 even on a tie, so Find never
// reports a match in them and the duplicates setting has no effect there. The searches cope with
// this because they pass the stored entry first each time.
int CompareZipEntries(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    switch (mode) {
        case ByName:
            return CompareNames(a.FullName(), b.FullName());
        case ByFileName:
            return CompareNames(a.Filename(), b.Filename());
        case ByDirectoryName:
            return CompareNames(a.Directory(), b.Directory());
        case ByDate:
            return DateKey(b) > DateKey(a) ? 1 : -1;
        case ByCompressedSize:
            return LargestFirst(a.CompressedSize, b.CompressedSize);
        case ByUnCompressedSize:
            return LargestFirst(a.UncompressedSize, b.UncompressedSize);
        case ByRate:
            // Smallest percentage first. Rounding makes ties: 1 of 3 bytes and 33 of 100 both give
            // 33.
            return RatePercent(a) - RatePercent(b);
        case ByNone:
            // Archive order: disk, then offset. The offsets are compared rather than subtracted,
            // as an unsigned 32-bit difference would wrap.
            if (a.DiskNumberStart != b.DiskNumberStart)
                return a.DiskNumberStart - b.DiskNumberStart;
            return a.RelativeOffset > b.RelativeOffset
                       ? 1
                       : (a.RelativeOffset < b.RelativeOffset ? -1 : 0);
    }
    return 0;
}

TSortedZip::TSortedZip(TDuplicates duplicates, TZipSortMode mode)
    : duplicates_(duplicates), mode_(mode) {}

bool TSortedZip::Find(const TZipHeaderInfo& key, int& index) const {
    std::size_t lo = 0, hi = items_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // With names a, b, b, c and key b this ends at index 1, the first b; without a match,
        // index is where the key would go.
        if (CompareZipEntries(mode_, *items_[mid], key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = static_cast<int>(lo);
    return lo < items_.size() && CompareZipEntries(mode_, *items_[lo], key) == 0;
}

int TSortedZip::Add(TZipEntryPtr entry) {
    int at = 0;
    if (Find(*entry, at)) {
        if (duplicates_ == IgnoreDuplicates) return -1;
        if (duplicates_ == RejectDuplicates) throw EListError("Duplicate Object index");
    }
    // After every entry that does not sort after the new one, so equal entries keep their order.
    std::size_t lo = static_cast<std::size_t>(at), hi = items_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Here an equal entry moves lo on, unlike in Find: a new b among a, b, b, c lands at 3.
        if (CompareZipEntries(mode_, *items_[mid], *entry) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(lo), std::move(entry));
    return static_cast<int>(lo);
}

const TZipEntryPtr& TSortedZip::Entry(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}
