// The SQLite engine under the components (being written: opening throws for now).
#include "Engine.h"

#include "SysUtils.h"

#include <sqlite3.h>

std::string LayerMessage(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

void SetEngineTimeoutsForTests(int, int) {}
int ConnectTimeoutMs() { return 15000; }
int CommandTimeoutMs() { return 30000; }

std::unique_ptr<Database> Database::Open(const std::string&) { throw EOleException("not implemented yet"); }
Database::~Database() { if (db_) sqlite3_close(db_); }
void Database::Interrupt() { if (db_) sqlite3_interrupt(db_); }
void Database::Fail(int rc) const { throw EOleException(ErrorMessage(rc)); }
std::string Database::ErrorMessage(int) const { return "not implemented yet"; }
int Database::BusyHandler(void*, int) { return 0; }

Statement::Statement(Database& db, const std::string&) : db_(db) { throw EOleException("not implemented yet"); }
Statement::~Statement() { sqlite3_finalize(stmt_); }
bool Statement::Step() { throw EOleException("not implemented yet"); }
Variant Statement::Column(int) const { return Variant(); }

std::unique_ptr<Engine> Engine::Connect(const std::string&, const std::string&)
{
    throw EOleException("not implemented yet");
}
Engine::Result Engine::Run(const std::string&) { throw EOleException("not implemented yet"); }
