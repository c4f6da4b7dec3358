// The kinds of component a window definition may name: the controls and the data components.
#include "data/ADODB.h"
#include "ui/ProgressBar.h"
#include "ui/DataGrid.h"
#include "data/DataSet.h"
#include "ui/Panel.h"
#include "ui/Button.h"

#include <map>
#include <string>

TComponent* CreateBuiltInComponent(const std::string& className, TComponent* owner)
{
    using Factory = TComponent* (*)(TComponent*);
    static const std::map<std::string, Factory> classes = {
        {"TDBGrid", [](TComponent* o) -> TComponent* { return new TDBGrid(o); }},
        {"TProgressBar", [](TComponent* o) -> TComponent* { return new TProgressBar(o); }},
        {"TPanel", [](TComponent* o) -> TComponent* { return new TPanel(o); }},
        {"TButton", [](TComponent* o) -> TComponent* { return new TButton(o); }},
        {"TADOConnection", [](TComponent* o) -> TComponent* { return new TADOConnection(o); }},
        {"TADOQuery", [](TComponent* o) -> TComponent* { return new TADOQuery(o); }},
        {"TDataSource", [](TComponent* o) -> TComponent* { return new TDataSource(o); }},
        {"TADOCommand", [](TComponent* o) -> TComponent* { return new TADOCommand(o); }},
    };
    auto it = classes.find(className);
    return it == classes.end() ? nullptr : it->second(owner);
}
