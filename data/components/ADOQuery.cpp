// The query component: its SQL lines as the statement text.
#include "data/components/ADOQuery.h"

// Keeps the statement as separate lines and joins them afresh each time its text is asked for, so
// a changed list takes effect at the next Open.
TADOQuery::TADOQuery(TComponent* owner) : TCustomADODataSet(owner) {}

std::string TADOQuery::SourceText() const
{
    std::string text;
    for (const std::string& line : sql_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TADOQuery::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "SQL.Strings")
        sql_ = StringListValue(*this, name, value);
    else
        TCustomADODataSet::SetProperty(name, value);
}
