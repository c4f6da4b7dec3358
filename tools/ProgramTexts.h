// The program's connection string and its two statement texts, read from where they are written
// once: the main window's definition, program/Unit1.dfm (its path comes from the build).
#pragma once

#include <string>
#include <vector>

struct ProgramTexts {
    std::string connectionString;           // ADOConnection1's ConnectionString
    std::vector<std::string> rowQueryLines; // ADOQuery1's SQL.Strings
    std::string countText;                  // ADOCommand1's CommandText

    // The row query's command text, to run it: its lines joined, each followed by CR LF (the tests
    // expect the text written out, kRowQueryCommandText).
    std::string RowQueryText() const;
};

// The texts of program/Unit1.dfm, parsed once; std::runtime_error when the file cannot be read or a
// text is missing.
const ProgramTexts& ProgramDefinitionTexts();
