// The main window: the grid that shows the row query, the "Open" and "STOP" buttons, the progress
// bar, and the data components behind them. Everything but the three handlers is in the window's
// definition, Unit1.dfm.
#pragma once

#include "data/components/ADOCommand.h"
#include "data/components/ADOConnection.h"
#include "data/components/ADOQuery.h"
#include "data/components/DataSource.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Panel.h"
#include "ui/ProgressBar.h"
#include "ui/grid/DataGrid.h"

class TForm1 : public TForm {
public: // published: filled and bound by the window's definition
    TADOConnection* ADOConnection1 = nullptr;
    TADOQuery* ADOQuery1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TPanel* Panel1 = nullptr;
    TButton* Button1 = nullptr;
    TADOCommand* ADOCommand1 = nullptr;
    TButton* Button2 = nullptr;
    void Button1Click(TObject* Sender);
    void ADOQuery1FetchProgress(TCustomADODataSet* DataSet, int Progress, int MaxProgress, TEventStatus& EventStatus);
    void ADOQuery1FetchComplete(TCustomADODataSet* DataSet, const Error* Error, TEventStatus& EventStatus);

public:
    explicit TForm1(TComponent* Owner);
    const char* ClassName() const override { return "TForm1"; }
};

extern TForm1* Form1;
