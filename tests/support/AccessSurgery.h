// Surgery on Access files our writer made, for the tests that damage a file or lay out its rows
// as Access leaves them after edits: the places of pages, row entries and rows in the image (from
// the layout the writer reports), row pointers as the format stores them, and damaged copies.
#pragma once

#include "tools/AccessWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Places in a file written with that layout: byte `at` of page `page`; the 2-byte offset entry of
// row `row` of a data or long-value page; the first byte of that row (its entry read from the
// image, flags masked off); the byte after the row (the previous row's first byte, or the page's
// end for row 0). A long-value row of a chain starts with the pointer to the next. Throws
// AccessWriterError for a row entry outside the image.
std::size_t AccessFileOffset(const AccessFileLayout& layout, std::uint32_t page, std::size_t at = 0);
std::size_t AccessRowEntryOffset(const AccessFileLayout& layout, std::uint32_t page, std::size_t row);
std::size_t AccessRowOffset(const std::string& image, const AccessFileLayout& layout, std::uint32_t page,
                            std::size_t row);
std::size_t AccessRowEndOffset(const std::string& image, const AccessFileLayout& layout, std::uint32_t page,
                               std::size_t row);
// A row pointer as the format stores it (4 bytes: the row number, then the page in three bytes).
std::string AccessRowPointer(std::uint32_t page, std::size_t row);

// In a Jet 4 definition page: the pointer to the table's usage map. mdbtools follows it
// unchecked: with its first byte flipped, mdb-export 1.0.0 dies of SIGSEGV.
constexpr std::size_t kAccessUsageMapPointer = 55;

// Copies of a file made unreadable on purpose: the first `size` bytes, the bytes with the values
// at the given offsets XOR-ed with 0xFF, and the bytes with `with` written at `at` (past the end:
// nothing written).
std::string TruncatedCopy(const std::string& bytes, std::size_t size);
std::string FlippedCopy(const std::string& bytes, const std::vector<std::size_t>& offsets);
std::string PatchedCopy(const std::string& bytes, std::size_t at, const std::string& with);
