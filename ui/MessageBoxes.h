// The simple message box: the text, the application's title as the caption, one OK button; returns
// when the user has closed it.
#pragma once

#include <string>

void ShowMessage(const std::string& Msg);
