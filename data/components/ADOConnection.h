// TADOConnection: the connection component. It reads the connection string, opens the database
// file through the provider (on Open, or when loading ends with Connected stored), and is the
// connection that the commands and datasets bound to it run their statements over.
#pragma once

#include "core/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConnectionBinding;
class FileProvider;

enum TConnectMode {
    cmUnknown,
    cmRead,
    cmWrite,
    cmReadWrite,
    cmShareDenyRead,
    cmShareDenyWrite,
    cmShareExclusive,
    cmShareDenyNone
};

class TADOConnection : public TComponent {
public:
    explicit TADOConnection(TComponent* owner); // EOleSysError without the COM apartment
    ~TADOConnection() override;
    const char* ClassName() const override { return "TADOConnection"; }

    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const std::string& s) { connectionString_ = s; }
    bool LoginPrompt() const { return loginPrompt_; }
    TConnectMode Mode() const { return mode_; }
    const std::string& Provider() const { return provider_; }

    bool Connected() const;
    void SetConnected(bool value); // while loading: remembered and acted on in Loaded
    void Open();                   // synchronous; EOleException with the engine's message
    void Close();

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void Loaded() override; // opens when Connected was stored; a failure goes to the application

    // The database file named on the command line: from now on it stands in for the Data Source
    // of every connection string a window definition holds (quoted into it, never spliced as
    // text). Nothing: the definitions' own files.
    static void SetFileForDefinitions(std::optional<std::string> file);

    // For the statements: the open connection to the database, opening it first when it is closed.
    FileProvider& EnsureOpen();

private:
    friend class ConnectionBinding;
    // The commands and datasets bound to this connection; they forget it when it is destroyed.
    std::vector<ConnectionBinding*> clients_;
    std::string connectionString_;
    std::string provider_;
    bool loginPrompt_ = true;
    TConnectMode mode_ = cmUnknown;
    bool streamedConnected_ = false;
    std::unique_ptr<FileProvider> open_;
};
