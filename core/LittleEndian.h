// Little-endian integers in bytes, as file formats and our streams store them: read from a pointer
// or a byte string, written into a byte string or appended to it. Depends on nothing but the
// standard library, so that the reader helper and the tools use it as the data layer does. The
// caller checks that the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace LittleEndian {

// `bytes` (1 to 8) bytes at p, unsigned.
inline std::uint64_t Get(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// `bytes` (1 to 8) bytes at p, the highest bit the sign.
inline std::int64_t GetSigned(const unsigned char* p, int bytes)
{
    std::uint64_t v = Get(p, bytes);
    if (bytes < 8 && (v >> (8 * bytes - 1)) & 1)
        v |= ~0ull << (8 * bytes);
    return static_cast<std::int64_t>(v);
}

inline unsigned Get16(const unsigned char* p)
{
    return static_cast<unsigned>(Get(p, 2));
}

inline std::uint32_t Get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(Get(p, 4));
}

inline std::uint64_t Get(const std::string& b, std::size_t at, int bytes)
{
    return Get(reinterpret_cast<const unsigned char*>(b.data()) + at, bytes);
}

inline unsigned Get16(const std::string& b, std::size_t at)
{
    return static_cast<unsigned>(Get(b, at, 2));
}

inline std::uint32_t Get32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(Get(b, at, 4));
}

// Writes the low `bytes` bytes of v over b[at] and the bytes after it.
inline void Put(std::string& b, std::size_t at, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void Put16(std::string& b, std::size_t at, std::uint32_t v)
{
    Put(b, at, v, 2);
}

inline void Put32(std::string& b, std::size_t at, std::uint32_t v)
{
    Put(b, at, v, 4);
}

// Appends the low `bytes` bytes of v to b.
inline void Append(std::string& b, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void Append16(std::string& b, std::uint32_t v)
{
    Append(b, v, 2);
}

inline void Append32(std::string& b, std::uint32_t v)
{
    Append(b, v, 4);
}

inline void Append64(std::string& b, std::uint64_t v)
{
    Append(b, v, 8);
}

} // namespace LittleEndian
