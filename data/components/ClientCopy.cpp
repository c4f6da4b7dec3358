// The editing of the client-side copy, one record at a time.
#include "data/components/ClientCopy.h"

#include "data/store/ColumnStore.h"

Variant ClientCopy::Cell(std::int64_t row, int field) const
{
    if (row == editRow_) {
        auto it = pending_.find(field);
        if (it != pending_.end())
            return it->second;
    }
    const RecordId id = overlay_.At(row);
    if (overlay_.HasEdits())
        if (const Variant* edited = overlay_.Edited(id, field))
            return *edited;
    if (RecordOverlay::IsInserted(id))
        return Variant::Null(); // a new record's fields start out empty
    return store_.Cell(id, field);
}

std::string ClientCopy::CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const
{
    const Variant* held = nullptr;
    if (row == editRow_)
        if (auto it = pending_.find(field); it != pending_.end())
            held = &it->second;
    const RecordId id = overlay_.At(row);
    if (!held && overlay_.HasEdits())
        held = overlay_.Edited(id, field);
    if (held)
        return held->DisplayText(maxBytes);
    if (RecordOverlay::IsInserted(id))
        return {}; // a new record's fields start out empty
    return store_.DisplayText(id, field, maxBytes);
}

void ClientCopy::EndEditing()
{
    state_ = dsBrowse;
    editRow_ = -1;
    pending_.clear();
}

std::int64_t ClientCopy::FinishEditing(std::int64_t row)
{
    if (state_ == dsBrowse)
        return row;
    const std::int64_t was = editRow_;
    const std::int64_t before = Count();
    CheckBrowseMode();
    // A new record left unchanged is dropped: the rows after it moved up.
    if (Count() < before && row > was)
        --row;
    return row;
}

void ClientCopy::SetCell(std::int64_t row, int field, const Variant& value)
{
    if (state_ != dsBrowse && row == editRow_) {
        pending_[field] = value;
        observer_.RecordChanged(row);
        return;
    }
    row = FinishEditing(row);
    overlay_.SetEdited(overlay_.At(row), field, value);
    observer_.RecordChanged(row);
}

void ClientCopy::Edit(std::int64_t row)
{
    if (state_ != dsBrowse && row == editRow_)
        return; // already in edit, or being inserted
    row = FinishEditing(row);
    state_ = dsEdit;
    editRow_ = row;
    observer_.EditingChanged();
}

void ClientCopy::Insert(std::int64_t row)
{
    // A new record left unchanged where the next one goes is replaced by it.
    row = FinishEditing(row);
    overlay_.Insert(row);
    state_ = dsInsert;
    editRow_ = row;
    observer_.RecordInserted(row);
    observer_.EditingChanged();
}

void ClientCopy::Post()
{
    if (state_ == dsBrowse)
        return;
    const std::int64_t row = editRow_;
    const bool changed = !pending_.empty();
    if (changed) {
        const RecordId id = overlay_.At(row);
        for (auto& [field, value] : pending_)
            overlay_.SetEdited(id, field, std::move(value));
    }
    EndEditing();
    if (changed)
        observer_.RecordChanged(row); // shown as before; told so that no link keeps the old values
    observer_.EditingChanged();
}

void ClientCopy::Cancel()
{
    if (state_ == dsBrowse)
        return;
    const std::int64_t row = editRow_;
    const bool inserting = state_ == dsInsert;
    const bool changed = !pending_.empty();
    EndEditing();
    if (inserting) {
        overlay_.Remove(row);
        observer_.RecordDeleted(row);
    } else if (changed) {
        observer_.RecordChanged(row);
    }
    observer_.EditingChanged();
}

void ClientCopy::CheckBrowseMode()
{
    if (Modified())
        Post();
    else
        Cancel();
}

void ClientCopy::Delete(std::int64_t row)
{
    if (state_ != dsBrowse && row == editRow_) {
        if (state_ == dsInsert) {
            Cancel(); // a new record is not in the copy yet: dropping it is deleting it
            return;
        }
        EndEditing(); // its pending changes go with it
        overlay_.Remove(row);
        observer_.RecordDeleted(row);
        observer_.EditingChanged();
        return;
    }
    row = FinishEditing(row);
    overlay_.Remove(row);
    observer_.RecordDeleted(row);
}
