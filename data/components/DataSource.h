// The data source between a dataset and the controls that show it: it passes the dataset's news on
// to its data links unless it is disabled, and takes the DataSet setting of the window's
// definition. User-interface thread only.
#pragma once

#include "core/Component.h"

#include <string>
#include <vector>

class TDataLink;
class TDataSet;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;
    const char* ClassName() const override { return "TDataSource"; }

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return autoEdit_; }
    bool Enabled() const { return enabled_; }

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

private:
    friend class TDataSet;
    friend class TDataLink;
    std::vector<TDataLink*> links_;
    TDataSet* dataSet_ = nullptr;
    std::string pendingDataSet_;
    bool autoEdit_ = true;
    bool enabled_ = true;
};
