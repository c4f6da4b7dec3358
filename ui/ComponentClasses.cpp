// The kinds of component a window definition may name: the controls and the data components.
#include "ui/ComponentClasses.h"

#include "core/ComponentRegistry.h"
#include "data/ADOCommand.h"
#include "data/ADOConnection.h"
#include "data/ADOQuery.h"
#include "data/DataSource.h"
#include "ui/Button.h"
#include "ui/DataGrid.h"
#include "ui/Panel.h"
#include "ui/ProgressBar.h"

namespace {
// Binds the class name to a function that creates a T for the given owner. T must derive from
// TComponent and have a constructor that takes its owner.
template <class T>
void Register(const char* className)
{
    RegisterComponentClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
} // namespace

// A further kind of component needs its own line here, under the name that definitions use.
void RegisterStandardComponents()
{
    Register<TDBGrid>("TDBGrid");
    Register<TProgressBar>("TProgressBar");
    Register<TPanel>("TPanel");
    Register<TButton>("TButton");
    Register<TADOConnection>("TADOConnection");
    Register<TADOQuery>("TADOQuery");
    Register<TDataSource>("TDataSource");
    Register<TADOCommand>("TADOCommand");
}
