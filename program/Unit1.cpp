// The main window's handlers.
#include "program/Unit1.h"

#include "ui/Application.h"
#include "ui/MessageBoxes.h"

#include <exception>

TForm1* Form1;

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    Published("ADOConnection1", ADOConnection1);
    Published("ADOQuery1", ADOQuery1);
    Published("DataSource1", DataSource1);
    Published("DBGrid1", DBGrid1);
    Published("ProgressBar1", ProgressBar1);
    Published("Panel1", Panel1);
    Published("Button1", Button1);
    Published("ADOCommand1", ADOCommand1);
    Published("Button2", Button2);
    Published("Button1Click", &TForm1::Button1Click);
    Published("ADOQuery1FetchProgress", &TForm1::ADOQuery1FetchProgress);
    Published("ADOQuery1FetchComplete", &TForm1::ADOQuery1FetchComplete);
    ReadDefinition(":/TFORM1");
}

// "Open": count the rows, make the count the bar's maximum, then reopen the row query with
// asynchronous, non-blocking fetching. Returns while the rows are still arriving.
void TForm1::Button1Click(TObject* Sender)
{
    _RecordsetPtr Recordset = ADOCommand1->Execute();
    FieldsPtr Fields = Recordset->Fields();
    Variant Index = Variant::Integer(0);
    FieldPtr Field = Fields->Item(Index);
    Variant Value = Field->Value();
    ProgressBar1->SetMax(VarToInt32(Value));

    // The open runs whatever the close did; a close error is reported only when the open worked.
    std::exception_ptr closeError;
    try {
        ADOQuery1->Close();
        ADOQuery1->SetExecuteOptions({eoAsyncFetchNonBlocking});
    } catch (...) {
        closeError = std::current_exception();
    }
    ADOQuery1->Open();
    if (closeError)
        std::rethrow_exception(closeError);
}

void TForm1::ADOQuery1FetchProgress(TCustomADODataSet* DataSet, int Progress, int MaxProgress,
                                    TEventStatus& EventStatus)
{
    ProgressBar1->SetPosition(Progress);
    EventStatus = TEventStatus::esCancel;
}

void TForm1::ADOQuery1FetchComplete(TCustomADODataSet* DataSet, const Error* Error, TEventStatus& EventStatus)
{
    // A fetch that ended in an error has not fetched all the data: say what went wrong instead.
    if (Error) {
        Application->ShowException(Error->Description);
        return;
    }
    ShowMessage("資料已捉完!!");
}
