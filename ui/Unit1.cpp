// The main window's handlers.
#include "Unit1.h"

// Connects the main window's definition to C++ members: the constructor registers nine component
// references and three handlers under their names, then reads the definition, which refers to them
// by those names.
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
    // Has to stay last: a name published after this would not be known while the definition is
    // being read.
    ReadDefinition(":/TFORM1");
}

void TForm1::Button1Click(TObject* Sender)
{
}

void TForm1::ADOQuery1FetchProgress(TCustomADODataSet* DataSet, int Progress, int MaxProgress,
                                    TEventStatus& EventStatus)
{
}

void TForm1::ADOQuery1FetchComplete(TCustomADODataSet* DataSet, const Error* Error, TEventStatus& EventStatus)
{
}
