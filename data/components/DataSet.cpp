// The dataset's news to the data links of its enabled data sources, and the defaults of a dataset
// that takes no inserted or deleted records.
#include "data/components/DataSet.h"

#include "core/Errors.h"
#include "core/Rules.h"
#include "data/components/DataLink.h"
#include "data/components/DataSource.h"

#include <algorithm>

// Keeps the list of data sources attached to this dataset and turns its news into handler calls on
// the links of the enabled ones. The Notify methods all go through ForEachLink, which walks copies
// of the lists because a handler may change them. Destruction detaches the sources with
// SetDataSet(nullptr), which calls back into RemoveDataSource and so shrinks sources_ while the
// loop runs over its copy.
TDataSet::~TDataSet()
{
    // The data sources outlive nothing of ours: they forget this dataset.
    auto sources = sources_;
    for (TDataSource* s : sources)
        s->SetDataSet(nullptr);
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // A source added twice keeps one entry, so its links hear each piece of news once.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

template <typename Fn> void TDataSet::ForEachLink(Fn fn)
{
    GL_RULE(OnUserInterfaceThread(), "a dataset is the user-interface thread's");
    auto sources = sources_;
    for (TDataSource* s : sources) {
        // The lookup compares pointers only and must come before enabled_ is read: a source
        // destroyed by an earlier source's handler has already removed itself from sources_.
        if (std::find(sources_.begin(), sources_.end(), s) == sources_.end() || !s->enabled_)
            continue;
        auto links = s->links_;
        for (TDataLink* l : links)
            if (std::find(s->links_.begin(), s->links_.end(), l) != s->links_.end())
                fn(*l);
    }
}

void TDataSet::NotifyActiveChanged()
{
    ForEachLink([](TDataLink& l) { l.ActiveChanged(); });
}

void TDataSet::NotifyRecordsAppended(std::int64_t oldCount, std::int64_t newCount)
{
    ForEachLink([=](TDataLink& l) { l.RecordsAppended(oldCount, newCount); });
}

void TDataSet::NotifyDataSetChanged()
{
    ForEachLink([](TDataLink& l) { l.DataSetChanged(); });
}

void TDataSet::NotifyRecordInserted(std::int64_t row)
{
    ForEachLink([=](TDataLink& l) { l.RecordInserted(row); });
}

void TDataSet::NotifyRecordDeleted(std::int64_t row)
{
    ForEachLink([=](TDataLink& l) { l.RecordDeleted(row); });
}

void TDataSet::NotifyRecordChanged(std::int64_t row)
{
    ForEachLink([=](TDataLink& l) { l.RecordChanged(row); });
}

void TDataSet::NotifyEditingChanged()
{
    ForEachLink([](TDataLink& l) { l.EditingChanged(); });
}

std::string TDataSet::CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const
{
    // Builds the whole Variant first; only the text made from it is limited to maxBytes.
    return Cell(row, field).DisplayText(maxBytes);
}

void TDataSet::InsertRecord(std::int64_t)
{
    throw EDatabaseError(Name() + ": records cannot be inserted here");
}

void TDataSet::DeleteRecord(std::int64_t)
{
    throw EDatabaseError(Name() + ": records cannot be deleted here");
}
