// Little-endian reads and writes of the fixed-width fields of the zip records: single fields
// at a place, and cursors that take a record's fields one after the other in their order.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace le {

inline std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void Put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void Put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A place in a record of `size` bytes that moves on by each field taken.
template <typename Byte>
class Cursor {
public:
    Cursor(Byte* record, std::size_t size) : at_(record), end_(record + size) {}
    std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

protected:
    Byte* Take(std::size_t n) {
        assert(Left() >= n);
        Byte* field = at_;
        at_ += n;
        return field;
    }

private:
    Byte* at_;
    Byte* end_;
};

// Reads a record's fields in order: `r(a)(b)` fills a, then b, each by its width.
class Reader : public Cursor<const unsigned char> {
public:
    using Cursor::Cursor;
    Reader& operator()(std::uint16_t& v) {
        v = Get16(Take(2));
        return *this;
    }
    Reader& operator()(std::uint32_t& v) {
        v = Get32(Take(4));
        return *this;
    }
};

// Writes a record's fields in order: `w(a)(b)` writes a, then b, each by its width. With a
// Reader it serves one description of a layout for loading and saving alike.
class Writer : public Cursor<unsigned char> {
public:
    using Cursor::Cursor;
    Writer& operator()(std::uint16_t v) {
        Put16(Take(2), v);
        return *this;
    }
    Writer& operator()(std::uint32_t v) {
        Put32(Take(4), v);
        return *this;
    }
};

}  // namespace le
