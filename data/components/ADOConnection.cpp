// The connection component: its settings, its open connection to the database, and the statements
// bound to it.
#include "data/components/ADOConnection.h"

#include "core/Apartment.h"
#include "core/ExceptionHandOver.h"
#include "data/components/ConnectionBinding.h"
#include "data/components/LayerErrors.h"
#include "data/engine/ConnectionString.h"
#include "data/engine/FileProvider.h"

namespace {
const char* const kConnectModeNames[] = {"cmUnknown",       "cmRead",           "cmWrite",          "cmReadWrite",
                                         "cmShareDenyRead", "cmShareDenyWrite", "cmShareExclusive", "cmShareDenyNone"};

std::optional<std::string>& FileForDefinitions()
{
    static std::optional<std::string> file;
    return file;
}
} // namespace

void TADOConnection::SetFileForDefinitions(std::optional<std::string> file)
{
    FileForDefinitions() = std::move(file);
}

// The apartment is checked before the component joins its owner.
TADOConnection::TADOConnection(TComponent* owner) : TComponent((CheckComApartment(), owner)) {}

TADOConnection::~TADOConnection()
{
    auto clients = clients_;
    for (ConnectionBinding* c : clients)
        c->SetConnection(nullptr);
    Close();
}

bool TADOConnection::Connected() const
{
    return open_ != nullptr;
}

void TADOConnection::SetConnected(bool value)
{
    if (Loading()) {
        streamedConnected_ = value;
        return;
    }
    if (value)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    if (open_)
        return;
    open_ = CallingLayer([this] { return FileProvider::Connect(connectionString_, provider_); });
}

void TADOConnection::Close()
{
    open_.reset();
}

FileProvider& TADOConnection::EnsureOpen()
{
    Open();
    return *open_;
}

void TADOConnection::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left" || name == "Top") {
        IntegerValue(*this, name, value); // the place on the design surface: checked, not kept
    } else if (name == "Connected") {
        // Stored settings are read while the window loads: the open waits for Loaded.
        streamedConnected_ = BooleanValue(*this, name, value);
    } else if (name == "ConnectionString") {
        connectionString_ = StringValue(*this, name, value);
        if (const auto& file = FileForDefinitions())
            connectionString_ = CallingLayer([&] { return WithDataSource(connectionString_, *file); });
    } else if (name == "LoginPrompt") {
        loginPrompt_ = BooleanValue(*this, name, value);
    } else if (name == "Mode") {
        mode_ = EnumValue<TConnectMode>(*this, name, value, kConnectModeNames);
    } else if (name == "Provider") {
        provider_ = StringValue(*this, name, value);
    } else {
        TComponent::SetProperty(name, value);
    }
}

void TADOConnection::Loaded()
{
    TComponent::Loaded();
    if (!streamedConnected_)
        return;
    // Nobody to hand a failure to but the application: its error box, and loading goes on.
    CallHandingOverExceptions([this] { Open(); });
}
