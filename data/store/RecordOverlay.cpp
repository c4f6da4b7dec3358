// The record overlay: a tree of pieces ordered by position (a treap: ordered by position, shaped
// by random priorities), each node knowing how many records its subtree holds.
#include "data/store/RecordOverlay.h"

#include "core/Rules.h"

#include <cassert>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// One piece: store rows first .. first+length-1 (first >= 0), or one inserted record (first < 0,
// length 1). No piece is ever empty.
struct RecordOverlay::Node {
    std::int64_t first = 0;
    std::int64_t length = 0;
    std::uint64_t priority = 0;
    std::int64_t records = 0; // in the subtree
    std::int64_t pieces = 0;  // in the subtree
    std::unique_ptr<Node> left, right;
};

namespace {

using NodePtr = std::unique_ptr<RecordOverlay::Node>;

std::int64_t RecordsIn(const NodePtr& n)
{
    return n ? n->records : 0;
}

void Update(RecordOverlay::Node& n)
{
    n.records = RecordsIn(n.left) + n.length + RecordsIn(n.right);
    n.pieces = (n.left ? n.left->pieces : 0) + 1 + (n.right ? n.right->pieces : 0);
}

NodePtr Merge(NodePtr a, NodePtr b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->priority >= b->priority) {
        a->right = Merge(std::move(a->right), std::move(b));
        Update(*a);
        return a;
    }
    b->left = Merge(std::move(a), std::move(b->left));
    Update(*b);
    return b;
}

// Splits t into the first `records` records and the rest, cutting a run of store rows in two
// when the place falls inside it (the second half gets its own node).
template <typename Make> std::pair<NodePtr, NodePtr> Split(NodePtr t, std::int64_t records, Make& make)
{
    if (!t)
        return {};
    const std::int64_t before = RecordsIn(t->left);
    if (records <= before) {
        auto [a, b] = Split(std::move(t->left), records, make);
        t->left = std::move(b);
        Update(*t);
        return {std::move(a), std::move(t)};
    }
    const std::int64_t inside = records - before;
    if (inside >= t->length) {
        auto [a, b] = Split(std::move(t->right), inside - t->length, make);
        t->right = std::move(a);
        Update(*t);
        return {std::move(t), std::move(b)};
    }
    // 0 < inside < length: only a run of store rows has room inside.
    NodePtr tail = make(t->first + inside, t->length - inside);
    t->length = inside;
    NodePtr rest = std::move(t->right);
    Update(*t);
    return {std::move(t), Merge(std::move(tail), std::move(rest))};
}

RecordOverlay::Node* Rightmost(RecordOverlay::Node* n)
{
    while (n && n->right)
        n = n->right.get();
    return n;
}

RecordOverlay::Node* Leftmost(RecordOverlay::Node* n)
{
    while (n && n->left)
        n = n->left.get();
    return n;
}

// Lengthens the last piece by `more` records.
void GrowRightmost(RecordOverlay::Node* n, std::int64_t more)
{
    for (; n; n = n->right.get()) {
        n->records += more;
        if (!n->right)
            n->length += more;
    }
}

// Takes the first piece out of t; returns its first row and length.
std::pair<std::int64_t, std::int64_t> PopLeftmost(NodePtr& t)
{
    if (t->left) {
        auto piece = PopLeftmost(t->left);
        Update(*t);
        return piece;
    }
    auto piece = std::make_pair(t->first, t->length);
    t = std::move(t->right);
    return piece;
}

// Dismantles a tree without recursing as deep as it is.
void Free(NodePtr t)
{
    std::vector<NodePtr> pending;
    if (t)
        pending.push_back(std::move(t));
    while (!pending.empty()) {
        NodePtr n = std::move(pending.back());
        pending.pop_back();
        if (n->left)
            pending.push_back(std::move(n->left));
        if (n->right)
            pending.push_back(std::move(n->right));
    }
}

[[noreturn]] void OutOfRange(const char* what, std::int64_t position, std::int64_t count)
{
    throw std::out_of_range(std::string(what) + ": no position " + std::to_string(position) + " among " +
                            std::to_string(count) + " records");
}

} // namespace

RecordOverlay::RecordOverlay() : seed_(0x9E3779B97F4A7C15ull) {}

RecordOverlay::~RecordOverlay()
{
    Free(std::move(root_));
}

std::unique_ptr<RecordOverlay::Node> RecordOverlay::NewNode(std::int64_t first, std::int64_t length)
{
    // splitmix64: priorities that look random, the same in every run.
    std::uint64_t z = (seed_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    auto n = std::make_unique<Node>();
    n->first = first;
    n->length = length;
    n->priority = z ^ (z >> 31);
    Update(*n);
    return n;
}

std::int64_t RecordOverlay::Count() const
{
    return RecordsIn(root_);
}

std::int64_t RecordOverlay::Pieces() const
{
    return root_ ? root_->pieces : 0;
}

void RecordOverlay::TakeStoreRows(std::int64_t storeRows)
{
    GL_RULE(OnUserInterfaceThread(), "the changes to a row set's copy are the user-interface thread's");
    if (storeRows <= storeRows_)
        return;
    const std::int64_t more = storeRows - storeRows_;
    Node* last = Rightmost(root_.get());
    if (last && last->first >= 0 && last->first + last->length == storeRows_)
        GrowRightmost(root_.get(), more); // the usual case: the rows continue the last run
    else
        root_ = Merge(std::move(root_), NewNode(storeRows_, more));
    storeRows_ = storeRows;
}

RecordId RecordOverlay::At(std::int64_t position) const
{
    if (position < 0 || position >= Count())
        OutOfRange("RecordOverlay::At", position, Count());
    const Node* n = root_.get();
    for (;;) {
        const std::int64_t before = RecordsIn(n->left);
        if (position < before) {
            n = n->left.get();
        } else if (position < before + n->length) {
            return n->first >= 0 ? n->first + (position - before) : n->first;
        } else {
            position -= before + n->length;
            n = n->right.get();
        }
    }
}

RecordId RecordOverlay::Insert(std::int64_t position)
{
    GL_RULE(OnUserInterfaceThread(), "the changes to a row set's copy are the user-interface thread's");
    if (position < 0 || position > Count())
        OutOfRange("RecordOverlay::Insert", position, Count());
    const RecordId id = -(++nextInserted_);
    auto make = [this](std::int64_t first, std::int64_t length) { return NewNode(first, length); };
    auto [before, after] = Split(std::move(root_), position, make);
    root_ = Merge(Merge(std::move(before), NewNode(id, 1)), std::move(after));
    return id;
}

void RecordOverlay::Remove(std::int64_t position)
{
    GL_RULE(OnUserInterfaceThread(), "the changes to a row set's copy are the user-interface thread's");
    if (position < 0 || position >= Count())
        OutOfRange("RecordOverlay::Remove", position, Count());
    auto make = [this](std::int64_t first, std::int64_t length) { return NewNode(first, length); };
    auto [before, rest] = Split(std::move(root_), position, make);
    auto [gone, after] = Split(std::move(rest), 1, make);
    assert(gone && gone->records == 1 && !gone->left && !gone->right);
    const RecordId id = gone->first;
    edits_.erase(id);
    // Runs that meet again once the record between them is gone (a new record dropped from the
    // middle of a run) become one piece again.
    Node* last = Rightmost(before.get());
    Node* next = Leftmost(after.get());
    if (last && next && last->first >= 0 && next->first >= 0 && last->first + last->length == next->first) {
        const std::int64_t more = PopLeftmost(after).second;
        GrowRightmost(before.get(), more);
    }
    root_ = Merge(std::move(before), std::move(after));
}

const Variant* RecordOverlay::Edited(RecordId id, int field) const
{
    auto record = edits_.find(id);
    if (record == edits_.end())
        return nullptr;
    auto value = record->second.find(field);
    return value == record->second.end() ? nullptr : &value->second;
}

void RecordOverlay::SetEdited(RecordId id, int field, Variant value)
{
    GL_RULE(OnUserInterfaceThread(), "the changes to a row set's copy are the user-interface thread's");
    edits_[id][field] = std::move(value);
}
