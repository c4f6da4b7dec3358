// The command component: its settings and its synchronous run.
#include "data/components/ADOCommand.h"

#include "core/Apartment.h"
#include "data/components/LayerErrors.h"
#include "data/engine/FileProvider.h"

// The apartment is checked before the component joins its owner.
TADOCommand::TADOCommand(TComponent* owner)
    : TComponent((CheckComApartment(), owner)), ConnectionBinding(static_cast<const TComponent&>(*this))
{
}

_RecordsetPtr TADOCommand::Execute()
{
    FileProvider& provider = OpenConnectionFor(commandText_, "run its command over");
    FileProvider::Result result = CallingLayer([&] { return provider.Run(commandText_); });
    return std::make_shared<Recordset>(std::move(result.names), std::move(result.rows));
}

void TADOCommand::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left" || name == "Top")
        IntegerValue(*this, name, value); // the place on the design surface: checked, not kept
    else if (name == "CommandText")
        commandText_ = StringValue(*this, name, value);
    else if (!TakeBindingSetting(name, value))
        TComponent::SetProperty(name, value);
}
