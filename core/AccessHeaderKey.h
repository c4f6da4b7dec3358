// The block of an Access file's header page from 0x18 on, which Jet keeps scrambled with RC4 under
// one fixed key: the writer scrambles it, the file check and the reader helper undo it. RC4 undoes
// itself, so one function does both.
#pragma once

#include <cstddef>
#include <utility>

namespace AccessHeaderKey {

// Where the scrambled block starts on the header page.
inline constexpr std::size_t kBlockStart = 0x18;

// XORs the first n bytes of the block (block points at the page's byte 0x18) with the key stream.
inline void Scramble(unsigned char* block, std::size_t n)
{
    static const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t k = 0, i = 0, j = 0; k < n; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        block[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

} // namespace AccessHeaderKey
