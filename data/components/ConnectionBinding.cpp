// A statement component's binding to its connection.
#include "data/components/ConnectionBinding.h"

#include "core/Component.h"
#include "core/Errors.h"
#include "data/components/ADOConnection.h"

#include <algorithm>
#include <cctype>

// Keeps a two-way link: the component points at its connection, the connection lists the
// component, and SetConnection changes both sides together. While settings are read just the
// connection's name is kept; ResolveConnection turns it into the pointer that OpenConnectionFor
// needs before a statement can run.
ConnectionBinding::~ConnectionBinding()
{
    SetConnection(nullptr);
}

void ConnectionBinding::SetConnection(TADOConnection* c)
{
    // Binding the same connection again must not add a second entry to its list.
    if (c == connection_)
        return;
    if (connection_) {
        auto& clients = connection_->clients_;
        clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    }
    connection_ = c;
    if (connection_)
        connection_->clients_.push_back(this);
}

bool ConnectionBinding::TakeBindingSetting(const std::string& name, const TPropValue& value)
{
    if (name == "Connection") {
        pendingName_ = IdentValue(self_, name, value);
        return true;
    }
    if (name == "Parameters") {
        if (!StringListValue(self_, name, value).empty())
            throw EReadError("Error reading " + self_.Name() +
                             ".Parameters: statements with parameters are not supported");
        return true;
    }
    return false;
}

void ConnectionBinding::ResolveConnection()
{
    if (pendingName_.empty())
        return;
    TADOConnection* c = FindComponentOfKind<TADOConnection>(self_, "Connection", pendingName_, "a connection");
    pendingName_.clear();
    SetConnection(c);
}

JetProvider& ConnectionBinding::OpenConnectionFor(const std::string& text, const char* purpose)
{
    if (!connection_)
        throw EOleException(self_.Name() + " has no connection to " + purpose);
    // all_of is also true for empty text, so "" and a lone CR LF are both refused before the
    // connection is opened.
    if (std::all_of(text.begin(), text.end(), [](unsigned char ch) { return std::isspace(ch); }))
        throw EOleException(self_.Name() + " has no command text");
    return connection_->EnsureOpen();
}
