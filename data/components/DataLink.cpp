// A data link's attachment to its data source.
#include "data/components/DataLink.h"

#include "data/components/DataSource.h"

#include <algorithm>
#include <vector>

namespace {
void Forget(std::vector<TDataLink*>& links, TDataLink* link)
{
    links.erase(std::remove(links.begin(), links.end(), link), links.end());
}
} // namespace

TDataLink::~TDataLink()
{
    if (source_)
        Forget(source_->links_, this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        Forget(source_->links_, this);
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    ActiveChanged(); // what the control shows now comes from another dataset (or none)
}

TDataSet* TDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}
