// Fields found by position or name, and a row set's current row as a field collection.
#include "data/components/Recordset.h"

#include "core/CaseInsensitive.h"
#include "core/Errors.h"

// Looks up fields in a row and builds that row's field collection on request. _Recordset holds all
// names and rows and moves only an index; each call of Fields() makes new Field objects from the
// row at that index.
FieldPtr Fields::Item(const Variant& index) const
{
    switch (index.type()) {
    case Variant::Type::SmallInt:
    case Variant::Type::Integer:
    case Variant::Type::Int64:
    case Variant::Type::Byte: {
        std::int64_t i = index.IntValue();
        // Checked as 64 bits before the cast, so a huge or negative position cannot wrap into a
        // valid one.
        if (i < 0 || i >= Count())
            throw EOleException("No field at position " + std::to_string(i) + " in a row of " +
                                std::to_string(Count()) + " fields");
        return items_[static_cast<std::size_t>(i)];
    }
    case Variant::Type::Text:
        // When two columns share a name, the first one is returned.
        for (const FieldPtr& f : items_)
            if (EqualNoCase(f->Name(), index.TextValue()))
                return f;
        throw EOleException("No field named \"" + index.TextValue() + "\" in the row");
    default:
        throw EOleException("A field is named by its position or its name, not by a value of another kind");
    }
}

_Recordset::_Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows)
    : names_(std::move(names)), rows_(std::move(rows))
{
}

FieldsPtr _Recordset::Fields() const
{
    if (Eof())
        throw EOleException("No current row: the row set is at its end");
    const std::vector<Variant>& row = rows_[pos_];
    std::vector<FieldPtr> items;
    items.reserve(names_.size());
    // Goes by the names, so each row must hold at least as many values as there are names.
    for (std::size_t i = 0; i < names_.size(); ++i)
        items.push_back(std::make_shared<Field>(names_[i], row[i]));
    // The :: is needed because inside this class Fields means the method.
    return std::make_shared<::Fields>(std::move(items));
}
