// make-sample-db: writes a db1.mdb of generated rows for gridloader.
#include "tools/SampleDb.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: make-sample-db [-n N] [--null-employee K] [-o PATH] [--force] [--seed S] [--format F]\n"
    "  writes a database with the table employeeterritories (EmployeeID, TerritoryID)\n"
    "  -n N                 rows to generate (default 49)\n"
    "  --null-employee K    K of them get a NULL EmployeeID (default 0)\n"
    "  -o PATH              the file to write (default ./db1.mdb)\n"
    "  --force              replace an existing file\n"
    "  --seed S             the generator's seed (default 1996)\n"
    "  --format F           sqlite (default) or access: a Microsoft Access 2000 (Jet 4) file,\n"
    "                       EmployeeID Long Integer and TerritoryID Text (20), at most 1000000 rows\n";

template <typename T>
bool ParseNumber(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

int main(int argc, char** argv)
{
    SampleDbOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "make-sample-db: %s needs a value\n%s", a.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "-n") {
            const char* v = value();
            if (!ParseNumber(v, o.rows)) {
                std::fprintf(stderr, "make-sample-db: -n needs a whole number, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--null-employee") {
            const char* v = value();
            if (!ParseNumber(v, o.nullEmployees)) {
                std::fprintf(stderr, "make-sample-db: --null-employee needs a whole number, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "-o") {
            o.path = value();
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--seed") {
            const char* v = value();
            if (!ParseNumber(v, o.seed)) {
                std::fprintf(stderr, "make-sample-db: --seed needs a whole number, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--format") {
            const std::string v = value();
            if (v == "sqlite") {
                o.format = SampleDbFormat::SQLite;
            } else if (v == "access") {
                o.format = SampleDbFormat::Access;
            } else {
                std::fprintf(stderr, "make-sample-db: --format is sqlite or access, not \"%s\"\n", v.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "make-sample-db: unknown option \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    try {
        MakeSampleDb(o);
    } catch (const SampleDbError& e) {
        std::fprintf(stderr, "make-sample-db: %s\n", e.what());
        return 1;
    }
    std::printf("wrote %s (%s): %lld rows, %lld with a NULL EmployeeID\n", o.path.c_str(),
                o.format == SampleDbFormat::Access ? "Access 2000" : "SQLite",
                static_cast<long long>(o.rows), static_cast<long long>(o.nullEmployees));
    return 0;
}
