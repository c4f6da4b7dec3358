// The program's connection string and its two statement texts, exactly as the main window's
// definition stores them: the string of 547 characters, the row query's ten lines (772 characters
// once joined, each line followed by CR LF) and the count text of 100 characters.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr std::string_view kConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=db1.mdb;Mode=Share Deny None;"
    "Extended Properties=\"\";Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
    "Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
    "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
    "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
    "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
    "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False";

// ADOQuery1's SQL lines.
inline constexpr std::array<std::string_view, 10> kRowQueryLines = {
    "select *, mid(A.TerritoryID,1,1), mid(A.TerritoryID,1,2), mid(A.TerritoryID,1,3),",
    "          mid(A.TerritoryID,1,4), mid(A.TerritoryID,1,5), mid(A.TerritoryID,2,1),",
    "          mid(A.TerritoryID,2,2), mid(A.TerritoryID,2,3), mid(A.TerritoryID,2,4),",
    "          mid(A.TerritoryID,2,5), mid(A.TerritoryID,3,1), mid(A.TerritoryID,3,2),",
    "          mid(A.TerritoryID,3,3), mid(A.TerritoryID,3,4), mid(A.TerritoryID,3,5),",
    "          mid(A.TerritoryID,4,1), mid(A.TerritoryID,4,2), mid(A.TerritoryID,4,3),",
    "          mid(A.TerritoryID,4,4), mid(A.TerritoryID,4,5), mid(A.TerritoryID,5,1),",
    "          mid(A.TerritoryID,5,2), mid(A.TerritoryID,5,3), mid(A.TerritoryID,5,4),",
    "          mid(A.TerritoryID,5,5)",
    "from employeeterritories A, employeeterritories b, employeeterritories C",
};

// ADOCommand1's command text: two lines, no line break after the last.
inline constexpr std::string_view kCountText =
    "select count(A.EmployeeID)\r\n"
    "from employeeterritories A, employeeterritories b, employeeterritories C";

// The row query's command text: the lines joined, each followed by CR LF.
inline std::string RowQueryText()
{
    std::string text;
    for (std::string_view line : kRowQueryLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
