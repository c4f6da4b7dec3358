// The changes made to a row set's client-side copy, laid over its store without touching it:
// which store rows were deleted, where new records were inserted, and the values edited into
// records. The records in order are a sequence of pieces (a run of consecutive store rows, or one
// inserted record) kept in a balanced tree sized by records, so finding what lies at a position,
// inserting and deleting all take O(log k) for k changes, however many rows the store holds.
// Rows that the fetch adds later go after everything there is, inserted records included: a
// record the user put at the end stays where it was put, before the rows that arrive after it.
// User-interface thread only (a rule checked where rules are, core/Rules.h).
#pragma once

#include "data/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

// What a record is: a store row (0, 1, ...) or an inserted record (-1, -2, ...).
using RecordId = std::int64_t;

class RecordOverlay {
public:
    RecordOverlay();
    ~RecordOverlay();
    RecordOverlay(const RecordOverlay&) = delete;
    RecordOverlay& operator=(const RecordOverlay&) = delete;

    // Records in order: the store rows taken in, less the deleted ones, plus the inserted ones.
    std::int64_t Count() const;
    // The store now holds storeRows rows: those not yet taken in go at the end. Fewer is ignored.
    void TakeStoreRows(std::int64_t storeRows);

    // The record at position 0 .. Count()-1.
    RecordId At(std::int64_t position) const;
    static bool IsInserted(RecordId id) { return id < 0; }

    // A new, empty record at position 0 .. Count(); those from there on move down by one.
    RecordId Insert(std::int64_t position);
    // Deletes the record at position 0 .. Count()-1 with its edited values; those after it move
    // up by one. A deleted store row never comes back.
    void Remove(std::int64_t position);

    // A value edited into a record; null when the field keeps its original value.
    const Variant* Edited(RecordId id, int field) const;
    void SetEdited(RecordId id, int field, Variant value);
    bool HasEdits() const { return !edits_.empty(); }

    // Pieces in the tree (a store run or an inserted record each): grows with the changes made,
    // never with the rows fetched.
    std::int64_t Pieces() const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
    std::int64_t storeRows_ = 0;
    std::int64_t nextInserted_ = 0;
    std::uint64_t seed_;
    std::unordered_map<RecordId, std::map<int, Variant>> edits_;

    std::unique_ptr<Node> NewNode(std::int64_t first, std::int64_t length);
};
