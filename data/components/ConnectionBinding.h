// What the components that run a statement (TADOCommand, the datasets) have of the connection
// they run over: the connection, bound by name once the window's definition has been read and
// forgotten when the connection is destroyed first; and their parameters, of which they take none.
#pragma once

#include "core/StoredValue.h"

#include <string>

class JetProvider;
class TADOConnection;
class TComponent;

class ConnectionBinding {
public:
    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* c);

protected:
    explicit ConnectionBinding(const TComponent& self) : self_(self) {}
    ~ConnectionBinding(); // unbinds
    ConnectionBinding(const ConnectionBinding&) = delete;
    ConnectionBinding& operator=(const ConnectionBinding&) = delete;

    // Takes the stored Connection (a name, bound in ResolveConnection) and Parameters (an empty
    // list) settings; false for any other setting.
    bool TakeBindingSetting(const std::string& name, const TPropValue& value);
    // Binds the connection that the Connection setting named; EReadError when the owner has no
    // connection of that name.
    void ResolveConnection();

    // The open connection to run text over, opened first when it is closed. EOleException when
    // there is no connection ("... has no connection to <purpose>") or the text is blank.
    JetProvider& OpenConnectionFor(const std::string& text, const char* purpose);

private:
    const TComponent& self_;
    TADOConnection* connection_ = nullptr;
    std::string pendingName_;
};
