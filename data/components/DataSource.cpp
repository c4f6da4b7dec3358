// The data source: its dataset and links, and its settings.
#include "data/components/DataSource.h"

#include "data/components/DataLink.h"
#include "data/components/DataSet.h"

#include <algorithm>

// Joins one dataset to any number of links and keeps both sides' pointers in step. SetDataSet
// registers this source with the dataset, which then reaches links_ directly when it has news. A
// DataSet setting is only remembered by name in SetProperty; ResolveReferences must run afterwards
// to find the component and attach it.
TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = nullptr;
    auto links = links_;
    // The links are detached without ActiveChanged; a later ~TDataLink then finds no source to
    // leave.
    for (TDataLink* l : links)
        l->source_ = nullptr;
    links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    // Set before the links are told, since their handlers read the new dataset through DataSet().
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddDataSource(this);
    auto links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->ActiveChanged();
}

void TDataSource::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left" || name == "Top") {
        IntegerValue(*this, name, value); // the place on the design surface: checked, not kept
    } else if (name == "DataSet") {
        pendingDataSet_ = IdentValue(*this, name, value);
    } else if (name == "AutoEdit") {
        autoEdit_ = BooleanValue(*this, name, value);
    } else if (name == "Enabled") {
        enabled_ = BooleanValue(*this, name, value);
    } else {
        TComponent::SetProperty(name, value);
    }
}

void TDataSource::ResolveReferences()
{
    if (pendingDataSet_.empty())
        return;
    TDataSet* dataSet = FindComponentOfKind<TDataSet>(*this, "DataSet", pendingDataSet_, "a dataset");
    // Cleared after the lookup, so a second call does nothing, while a lookup that throws leaves
    // the name pending.
    pendingDataSet_.clear();
    SetDataSet(dataSet);
}
