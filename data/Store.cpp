// The client-side store (being written).
#include "Store.h"

// Holds a memory limit but no cells: Put refuses each value with StoreFull, and Cell answers any
// position with a default-constructed Variant.
struct ColumnStore::Column {};

ColumnStore::ColumnStore(int, std::size_t limit) : limit_(limit) {}
ColumnStore::~ColumnStore() = default;
void ColumnStore::Put(int, const CellRef&) { throw StoreFull("not implemented yet"); }
void ColumnStore::CommitRow() {}
Variant ColumnStore::Cell(std::int64_t, int) const { return Variant(); }
int ColumnStore::CodeWidth(int) const { return 1; }
bool ColumnStore::Plain(int) const { return false; }
