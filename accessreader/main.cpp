// gridloader-access-reader: reads a Microsoft Access file with mdbtools' library and writes one
// table's columns and rows to standard output in the answer data/access/AnswerFormat.h describes,
// or, when the file has no such table, the names of the tables it has. The program runs it as a
// guarded child process, since the library is not safe on damaged files.
//
//   gridloader-access-reader table FILE NAME     (NAME compared without regard to case)
//
// Values are decoded from the row itself, not through the library's locale-formatted strings:
// integers stay integers, currency is exact decimal text, dates are ISO 8601 text, Yes/No is -1/0,
// text and memo are UTF-8, OLE and binary are blobs, and NULL stays NULL. Here: the file's checks
// before its table is read, the catalog and the table's head; TableReader.h walks the rows,
// AnswerWriter.h writes the answer.
#include "accessreader/AnswerWriter.h"
#include "accessreader/ColumnTypes.h"
#include "accessreader/Sandbox.h"
#include "accessreader/TableReader.h"
#include "core/LittleEndian.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// In a sanitizer build: a fault in the library ends the helper with its own signal, as it does for
// users; an error found in our code aborts it (the program then says the file is damaged, and the
// tests that read values fail). Leaks are left to the process's end.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0:abort_on_error=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "abort_on_error=1:print_stacktrace=1";
}
#endif

namespace {

// Running out of memory ends the helper with its own status. GLib's allocation failure is a fatal
// error whose abort would first block signals (rt_sigprocmask), which the seal does not allow: the
// helper would end with SIGSYS and the program would call the file damaged.
[[noreturn]] void OutOfMemory()
{
    std::_Exit(AccessStream::kOutOfMemoryExit);
}

void OnFatalLibraryError(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    if (message && std::strstr(message, "failed to allocate"))
        OutOfMemory();
    std::abort();
}

// The file's tables as the catalog lists them: no system tables, none without a name.
std::vector<MdbCatalogEntry*> UserTables(MdbHandle* mdb)
{
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e) && e->object_name[0])
            tables.push_back(e);
    }
    return tables;
}

MdbCatalogEntry* FindTable(MdbHandle* mdb, const char* name)
{
    for (MdbCatalogEntry* e : UserTables(mdb))
        if (strcasecmp(e->object_name, name) == 0)
            return e;
    return nullptr;
}

[[noreturn]] void NoSuchTable(MdbHandle* mdb, const char* name, AnswerWriter& out)
{
    std::vector<std::string> names;
    for (const MdbCatalogEntry* e : UserTables(mdb))
        names.push_back(e->object_name);
    out.NoSuchTable(name, names);
}

// The file's checks before its catalog is trusted. Access writes whole pages: a file cut inside a
// page lost what came after (and the library would read the missing part as zeros, looping over it
// in the catalog of some files). The catalog's rows the library skipped: its definition (page 2)
// counts them. The library reads deleted catalog rows as well, so only fewer rows than counted are
// damage.
void CheckFile(MdbHandle* mdb, std::uint64_t fileSize, AnswerWriter& out)
{
    if (fileSize % static_cast<std::uint64_t>(mdb->fmt->pg_size) != 0)
        out.Fail(AccessStream::kDamaged, "it ends inside a page: it was cut short");
    if (!mdb_read_catalog(mdb, MDB_ANY))
        out.Fail(AccessStream::kDamaged, "its catalog cannot be read");
    if (mdb_read_alt_pg(mdb, 2) == mdb->fmt->pg_size) {
        const unsigned char* definition = mdb->alt_pg_buf;
        const std::uint32_t counted = LittleEndian::Get32(definition + mdb->fmt->tab_num_rows_offset);
        if (counted != 0 && mdb->num_catalog < counted)
            out.Fail(AccessStream::kDamaged,
                     "its catalog counts " + std::to_string(counted) + " objects, of which " +
                         std::to_string(mdb->num_catalog) + " can be read");
    }
}

void Table(MdbHandle* mdb, const char* name, std::uint64_t fileSize, AnswerWriter& out)
{
    MdbCatalogEntry* entry = FindTable(mdb, name);
    if (!entry)
        NoSuchTable(mdb, name, out);
    MdbTableDef* table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table))
        out.Fail(AccessStream::kDamaged, std::string("the definition of table ") + name + " cannot be read");
    const unsigned n = table->num_cols;
    if (n == 0 || n > 255 || table->columns->len != n)
        out.Fail(AccessStream::kDamaged, std::string("table ") + name + " has no usable columns");
    TableReader reader(mdb, table, entry->object_name, fileSize, out);
    reader.CheckColumns();
    std::vector<AnswerWriter::ColumnHead> heads;
    for (unsigned i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        heads.push_back({col->name, ColumnTypes::Affinity(col->col_type)});
    }
    out.Table(entry->object_name, heads);
    reader.Rows();
    out.EndRows();
}

} // namespace

int main(int argc, char** argv)
{
    ReaderSandbox::FixLibraryOptions();
    std::set_new_handler(OutOfMemory);
    g_log_set_handler("GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL), OnFatalLibraryError,
                      nullptr);
    AnswerWriter out(STDOUT_FILENO); // a private descriptor once sealed
    if (argc != 4 || std::strcmp(argv[1], "table") != 0 || !argv[3][0])
        out.Fail(AccessStream::kUsage, "usage: gridloader-access-reader table FILE NAME");
    // All that needs the system by path or loads from disk happens here, before the seal and
    // before the library reads a byte of the file: the file mapped (its descriptor closed again),
    // the converter its text needs loaded, stdio's buffering fixed, the stream moved to a
    // descriptor of its own.
    ReaderSandbox::MappedFile file;
    std::string why;
    if (!ReaderSandbox::MapFile(argv[2], file, why)) {
        if (file.outOfMemory)
            OutOfMemory();
        out.Fail(AccessStream::kDamaged, why);
    }
    ReaderSandbox::LoadConverters(file);
    ReaderSandbox::FixStdioBuffering();
    const int stream = ReaderSandbox::TakeStream();
    if (stream < 0)
        std::_Exit(3);
    out.UseDescriptor(stream);
    ReaderSandbox::Report sealed;
    if (!ReaderSandbox::Seal(stream, sealed, why))
        std::_Exit(4); // never read unsealed
#ifdef GL_READER_TEST_PAUSE
    ReaderSandbox::PauseForTests();
#endif
    // The library reads the file from memory: no system call reaches the file from here on.
    MdbHandle* mdb = mdb_open_buffer(const_cast<unsigned char*>(file.data), file.size, MDB_NOFLAGS);
    if (!mdb)
        out.Fail(AccessStream::kDamaged, "the library cannot open it");
    CheckFile(mdb, file.size, out);
    Table(mdb, argv[3], file.size, out);
    // The process ends here, as every ending of the helper: without exit handlers, which have
    // nothing to save; what the library holds goes with it.
    std::_Exit(0);
}
