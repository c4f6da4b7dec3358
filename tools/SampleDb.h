// Writes a sample db1.mdb: an SQLite database, or a Microsoft Access one (Access 2000 unless
// another version is asked for), with the table
// employeeterritories (EmployeeID, an integer; TerritoryID, text of five digits) filled with
// generated rows. The data comes from a seeded generator, so the same options always give the
// same rows, in either format. An SQLite table may be made wider with extra integer columns after
// the two, for results of very many columns.
#pragma once

#include "tools/AccessWriter.h"

#include <cstdint>
#include <stdexcept>
#include <string>

enum class SampleDbFormat {
    SQLite, // EmployeeID INTEGER, TerritoryID TEXT
    Access, // EmployeeID Long Integer, TerritoryID Text (20)
};

struct SampleDbOptions {
    std::int64_t rows = 49;         // rows in employeeterritories
    std::int64_t nullEmployees = 0; // how many of them get a NULL EmployeeID (spread evenly)
    std::string path = "db1.mdb";   // the file to write
    bool force = false;             // replace an existing file
    std::uint64_t seed = 1996;      // the generator's seed
    int extraColumns = 0;           // columns Extra1, Extra2, ... after TerritoryID (row i, column c: (i + c) % 10)
    SampleDbFormat format = SampleDbFormat::SQLite;
    AccessVersion accessVersion = AccessVersion::Access2000; // the Access file's format
};

// At most this many rows in an Access sample (the writer builds the file in memory).
constexpr std::int64_t kMaxAccessSampleRows = 1'000'000;

class SampleDbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the database to a temporary file in the target's folder, then renames it into place,
// so a reader never sees half a file. Without force an existing file is left alone and refused.
// Throws SampleDbError.
void MakeSampleDb(const SampleDbOptions& options);

// Whether row i of n rows gets a NULL EmployeeID when k of them do: exactly k rows, spread evenly.
bool SampleRowHasNullEmployee(std::int64_t i, std::int64_t n, std::int64_t k);
