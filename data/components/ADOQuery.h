// TADOQuery: a dataset whose statement is the lines of its SQL setting (the main window's row
// query).
#pragma once

#include "data/components/CustomADODataSet.h"

#include <string>
#include <vector>

class TADOQuery : public TCustomADODataSet {
public:
    explicit TADOQuery(TComponent* owner); // EOleSysError without the COM apartment
    const char* ClassName() const override { return "TADOQuery"; }
    const std::vector<std::string>& SQL() const { return sql_; }
    void SetSQL(std::vector<std::string> lines) { sql_ = std::move(lines); }
    // The lines joined, each followed by CR LF.
    std::string SourceText() const override;

    void SetProperty(const std::string& name, const TPropValue& value) override;

private:
    std::vector<std::string> sql_;
};
