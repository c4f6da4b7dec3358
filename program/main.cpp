// gridloader: shows the rows of one large query in a grid while they are still being fetched.
#include "app/RunTime.h"
#include "program/Unit1.h"
#include "ui/Application.h"

int main(int argc, char** argv)
{
    return RunTime(argc, argv).Run([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
