// The kinds of component a window definition may name: the controls and the data components.
#include "app/ComponentClasses.h"

#include "core/ComponentRegistry.h"
#include "data/components/ADOCommand.h"
#include "data/components/ADOConnection.h"
#include "data/components/ADOQuery.h"
#include "data/components/DataSource.h"
#include "ui/Button.h"
#include "ui/Panel.h"
#include "ui/ProgressBar.h"
#include "ui/grid/DataGrid.h"

namespace {
// The lambda captures nothing; T alone fixes what it builds, so each instantiation yields its own
// factory. T needs a constructor that accepts the owner.
template <class T> void Register(const char* className)
{
    RegisterComponentClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
} // namespace

void RegisterStandardComponents()
{
    // The string is what a window definition is matched by and is independent of the C++ name, so
    // renaming a class must leave its string alone.
    Register<TDBGrid>("TDBGrid");
    Register<TProgressBar>("TProgressBar");
    Register<TPanel>("TPanel");
    Register<TButton>("TButton");
    Register<TADOConnection>("TADOConnection");
    Register<TADOQuery>("TADOQuery");
    Register<TDataSource>("TDataSource");
    Register<TADOCommand>("TADOCommand");
}
