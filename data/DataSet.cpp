// Data links, the dataset's notifications to them, and the data source between the two.
#include "data/DataSet.h"

#include "core/Errors.h"

#include <algorithm>

// ---- TDataLink ---------------------------------------------------------------------------------

TDataLink::~TDataLink()
{
    // No ActiveChanged here: during destruction the virtual call would reach only the base
    // version, because the derived control part is already gone.
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        source_ = nullptr;
    }
}

void TDataLink::SetDataSource(TDataSource* source)
{
    // Setting the same source again is a no-op, so the link is never listed twice and the control
    // gets no needless ActiveChanged.
    if (source == source_)
        return;
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    // Set before ActiveChanged runs, so a handler that asks for DataSet() already sees the new
    // source's dataset.
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    ActiveChanged(); // what the control shows now comes from another dataset (or none)
}

TDataSet* TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

// ---- TDataSet ----------------------------------------------------------------------------------

TDataSet::~TDataSet()
{
    // The data sources outlive nothing of ours: they forget this dataset.
    auto sources = sources_;
    // Iterates over a copy because SetDataSet(nullptr) calls back into RemoveDataSource, which
    // erases from sources_. Each source clears its pointer before telling its links, so their
    // handlers find no dataset rather than this half-destroyed one.
    for (TDataSource* s : sources)
        s->SetDataSet(nullptr);
}

void TDataSet::AddDataSource(TDataSource* source)
{
    // A source listed twice would have its links notified twice for each change.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

template <typename Fn>
void TDataSet::ForEachLink(Fn fn)
{
    // Handlers may change both lists, so the loops walk copies and check each entry against the
    // live list before using it. With links A, B and C, if A's handler detaches B, only C is
    // called next; a link attached meanwhile is not in the copy and waits for the next
    // notification.
    auto sources = sources_;
    for (TDataSource* s : sources) {
        // The membership test must come first: it compares only the pointer, while enabled_ reads
        // the source, which an earlier handler may have destroyed.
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

void TDataSet::InsertRecord(std::int64_t)
{
    // Unlike the other editing defaults, which do nothing, this one throws; it matches
    // CanInsertDelete() returning false.
    throw EDatabaseError(Name() + ": records cannot be inserted here");
}

void TDataSet::DeleteRecord(std::int64_t)
{
    throw EDatabaseError(Name() + ": records cannot be deleted here");
}

// ---- TDataSource -------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    auto links = links_;
    // Links are cut off without ActiveChanged; with source_ null, their own destructors will not
    // reach back into this source.
    for (TDataLink* l : links)
        l->source_ = nullptr;
    links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    // Also ends the exchange when a dataset being destroyed and its source let go of each other.
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddDataSource(this);
    // These links are told even when the source is disabled; enabled_ filters only what the
    // dataset itself sends.
    auto links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->ActiveChanged();
}

namespace {
[[noreturn]] void InvalidValue(const TComponent& c, const std::string& property, const char* expected)
{
    throw EReadError("Error reading " + c.Name() + "." + property + ": Invalid property value (" + expected +
                     " expected)");
}
} // namespace

void TDataSource::SetProperty(const std::string& name, const TPropValue& value)
{
    // Position is checked for type, then dropped, since nothing here uses it.
    if (name == "Left" || name == "Top") {
        if (value.kind != TPropValue::Integer)
            InvalidValue(*this, name, "an integer");
    } else if (name == "DataSet") {
        if (value.kind != TPropValue::Ident)
            InvalidValue(*this, name, "a component name");
        // Only the name is kept; ResolveReferences looks the component up later, so it need not
        // exist yet.
        pendingDataSet_ = value.text;
    } else if (name == "AutoEdit" || name == "Enabled") {
        if (value.kind != TPropValue::Boolean)
            InvalidValue(*this, name, "True or False");
        (name == "AutoEdit" ? autoEdit_ : enabled_) = value.boolean;
    } else {
        TComponent::SetProperty(name, value);
    }
}

void TDataSource::ResolveReferences()
{
    if (pendingDataSet_.empty())
        return;
    TComponent* root = Owner();
    TComponent* found = root ? root->FindComponent(pendingDataSet_) : nullptr;
    // The cast yields null both for a missing component and for one of another type; found tells
    // the two apart in the message.
    auto* dataSet = dynamic_cast<TDataSet*>(found);
    if (!dataSet)
        throw EReadError("Error reading " + Name() + ".DataSet: " +
                         (found ? pendingDataSet_ + " is not a dataset" : "no component named " + pendingDataSet_));
    // Cleared only after a successful lookup, so a repeated call does nothing, while a failed one
    // leaves the name pending.
    pendingDataSet_.clear();
    SetDataSet(dataSet);
}
