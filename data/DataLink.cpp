// A data link's attachment to its data source.
#include "data/DataLink.h"

#include "data/DataSource.h"

#include <algorithm>

TDataLink::~TDataLink()
{
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        source_ = nullptr;
    }
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_)
        return;
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    ActiveChanged(); // what the control shows now comes from another dataset (or none)
}

TDataSet* TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}
