// gridloader: shows the rows of one large query in a grid while they are still being fetched.
#include "ui/Application.h"
#include "app/RunTime.h"
#include "program/Unit1.h"

int main(int argc, char** argv)
{
    return RunTime(argc, argv).Run([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
