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

template <typename T> bool ParseNumber(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

int main(int argc, char** argv)
{
    SampleDbOptions o;
    std::string versionName = "Access 2000";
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
        } else if (a == "--extra-columns") {
            const char* v = value();
            if (!ParseNumber(v, o.extraColumns)) {
                std::fprintf(stderr, "make-sample-db: --extra-columns needs a whole number, not \"%s\"\n", v);
                return 2;
            }
        } else if (a == "--access-version") {
            const std::string v = value();
            const std::pair<const char*, AccessVersion> versions[] = {{"97", AccessVersion::Access97},
                                                                      {"2000", AccessVersion::Access2000},
                                                                      {"2007", AccessVersion::Access2007},
                                                                      {"2010", AccessVersion::Access2010},
                                                                      {"2016", AccessVersion::Access2016}};
            const auto* found =
                std::find_if(std::begin(versions), std::end(versions), [&](const auto& e) { return v == e.first; });
            if (found == std::end(versions)) {
                std::fprintf(stderr, "make-sample-db: --access-version is 97, 2000, 2007, 2010 or 2016, not \"%s\"\n",
                             v.c_str());
                return 2;
            }
            o.accessVersion = found->second;
            versionName = "Access " + v;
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
                o.format == SampleDbFormat::Access ? versionName.c_str() : "SQLite", static_cast<long long>(o.rows),
                static_cast<long long>(o.nullEmployees));
    return 0;
}
