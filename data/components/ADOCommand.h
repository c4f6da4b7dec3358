// TADOCommand: a statement run synchronously over its connection, handing back its row set (the
// main window's count statement).
#pragma once

#include "core/Component.h"
#include "data/components/ConnectionBinding.h"
#include "data/components/Recordset.h"

#include <string>

class TADOCommand : public TComponent, public ConnectionBinding {
public:
    explicit TADOCommand(TComponent* owner); // EOleSysError without the COM apartment
    const char* ClassName() const override { return "TADOCommand"; }

    const std::string& CommandText() const { return commandText_; }
    void SetCommandText(const std::string& text) { commandText_ = text; }

    // Runs the text synchronously (connection opened first when closed) and returns its row set
    // on the first row.
    _RecordsetPtr Execute();

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override { ResolveConnection(); }

private:
    std::string commandText_;
};
