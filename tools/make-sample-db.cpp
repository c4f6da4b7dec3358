// make-sample-db: writes a db1.mdb of generated rows for gridloader.
#include "tools/SampleDb.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace {

// Goes to stdout for --help and to stderr after some usage errors. The defaults and the row limit
// are spelled out here by hand, so a change to SampleDbOptions or kMaxAccessSampleRows must be
// repeated in this text.
const char kUsage[] = "usage: make-sample-db [-n N] [--null-employee K] [-o PATH] [--force] [--seed S] [--format F]\n"
                      "                      [--access-version V] [--extra-columns K]\n"
                      "  writes a database with the table employeeterritories (EmployeeID, TerritoryID)\n"
                      "  -n N                 rows to generate (default 49)\n"
                      "  --null-employee K    K of them get a NULL EmployeeID (default 0)\n"
                      "  -o PATH              the file to write (default ./db1.mdb)\n"
                      "  --force              replace an existing file\n"
                      "  --seed S             the generator's seed (default 1996)\n"
                      "  --format F           sqlite (default) or access: a Microsoft Access file, EmployeeID Long\n"
                      "                       Integer and TerritoryID Text (20), at most 1000000 rows\n"
                      "  --access-version V   the Access file's format: 97 (Jet 3), 2000 (Jet 4, the default),\n"
                      "                       2007, 2010 or 2016 (ACE)\n"
                      "  --extra-columns K    K more integer columns, Extra1 to ExtraK (default 0; SQLite only)\n";

// The whole text must be one number that fits T: "12x" stops before the end, "" and " 5" and "+5"
// do not parse, and a number out of range reports an error. A minus sign is accepted only when T
// is signed.
template <typename T> bool ParseNumber(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

// Ends the process with the usage error's status: one line, and the usage when withUsage.
[[noreturn]] void UsageError(const std::string& line, bool withUsage = false)
{
    // Status 2 marks a wrong command line; main returns 1 when the writing fails.
    std::fprintf(stderr, "make-sample-db: %s\n%s", line.c_str(), withUsage ? kUsage : "");
    std::exit(2);
}

// Checks only form and the range of T, so "-n -5" passes here and is refused by MakeSampleDb,
// while "--seed -5" fails here because the seed is unsigned.
template <typename T> void ReadNumber(const std::string& option, const char* text, T& out)
{
    if (!ParseNumber(text, out))
        UsageError(option + " needs a whole number, not \"" + text + "\"");
}

// Matches the text exactly, so "02000" is refused although it is the same number.
AccessVersion ReadAccessVersion(const std::string& v)
{
    const std::pair<const char*, AccessVersion> versions[] = {{"97", AccessVersion::Access97},
                                                              {"2000", AccessVersion::Access2000},
                                                              {"2007", AccessVersion::Access2007},
                                                              {"2010", AccessVersion::Access2010},
                                                              {"2016", AccessVersion::Access2016}};
    const auto* found =
        std::find_if(std::begin(versions), std::end(versions), [&](const auto& e) { return v == e.first; });
    // UsageError does not return, so found is dereferenced below only when it points at an entry.
    if (found == std::end(versions))
        UsageError("--access-version is 97, 2000, 2007, 2010 or 2016, not \"" + v + "\"");
    return found->second;
}

SampleDbFormat ReadFormat(const std::string& v)
{
    if (v == "sqlite")
        return SampleDbFormat::SQLite;
    if (v == "access")
        return SampleDbFormat::Access;
    UsageError("--format is sqlite or access, not \"" + v + "\"");
}

// What the command line asks for, and the Access version's name for the closing line.
struct Request {
    SampleDbOptions options;
    // Has to name the same version as the default of SampleDbOptions::accessVersion, since it is
    // replaced only when --access-version is given.
    std::string versionName = "Access 2000";
};

// Reads the command line; --help and a usage error end the process here.
Request ReadCommandLine(int argc, char** argv)
{
    // Options are applied in the order given and a repeated one overrides the earlier.
    // Combinations, such as extra columns with an Access file, are left to MakeSampleDb, so the
    // order of --format and the others does not matter.
    Request r;
    SampleDbOptions& o = r.options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and moves it on, so the loop skips the value: for "-n 10" at i =
        // 1 it returns argv[2] and the loop goes on at 3. The next argument is taken whatever it
        // looks like, so "-o --force" names a file "--force".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                UsageError(a + " needs a value", true);
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "-n") {
            ReadNumber(a, value(), o.rows);
        } else if (a == "--null-employee") {
            ReadNumber(a, value(), o.nullEmployees);
        } else if (a == "-o") {
            o.path = value();
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--seed") {
            ReadNumber(a, value(), o.seed);
        } else if (a == "--extra-columns") {
            ReadNumber(a, value(), o.extraColumns);
        } else if (a == "--access-version") {
            // Kept because it is used twice; the name for the closing line is built only after
            // ReadAccessVersion has accepted the text.
            const std::string v = value();
            o.accessVersion = ReadAccessVersion(v);
            r.versionName = "Access " + v;
        } else if (a == "--format") {
            o.format = ReadFormat(value());
        } else {
            UsageError("unknown option \"" + a + "\"", true);
        }
    }
    return r;
}

} // namespace

// Only SampleDbError is caught here. The closing line is printed after MakeSampleDb has returned,
// so its appearance means that the file is in place.
int main(int argc, char** argv)
{
    const Request r = ReadCommandLine(argc, argv);
    const SampleDbOptions& o = r.options;
    try {
        MakeSampleDb(o);
    } catch (const SampleDbError& e) {
        std::fprintf(stderr, "make-sample-db: %s\n", e.what());
        return 1;
    }
    // The casts match %lld on platforms where std::int64_t is long. The version name is used only
    // for Access, as an --access-version given with SQLite has no effect on the file.
    std::printf("wrote %s (%s): %lld rows, %lld with a NULL EmployeeID\n", o.path.c_str(),
                o.format == SampleDbFormat::Access ? r.versionName.c_str() : "SQLite", static_cast<long long>(o.rows),
                static_cast<long long>(o.nullEmployees));
    return 0;
}
