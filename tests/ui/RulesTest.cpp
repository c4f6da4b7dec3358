// The pure rules of the shell: the application title, the error boxes' full stop, the show
// request at start.
#include "app/FatalError.h"
#include "core/Errors.h"
#include "ui/ApplicationTitle.h"
#include "ui/StartupState.h"

#include <gtest/gtest.h>

TEST(TitleRule, TakesTheFileNameCutAtItsFirstDotLowerCasedAfterTheFirstCharacter)
{
    const struct {
        const char* exe;
        const char* title;
    } cases[] = {
        {"LOADER.EXE", "Loader"},
        {"report.old.exe", "report"},
        {"TOOL", "Tool"},
        {"C:\\Program Files\\Acme\\LOADER.EXE", "Loader"},
        {"/usr/local/bin/gridloader", "gridloader"},
        {"/opt/v1.2/GridLoader", "Gridloader"}, // a dot in a folder is no dot of the name
        {"D:\\x.y\\z/MiXeD.Case.exe", "Mixed"}, // either separator, the last one counts
        {"/home/u/aBC", "abc"},                 // the first character is kept as it is
        {"/home/u/.hidden", ""},                // cut at a leading dot: nothing is left
        {"/home/u/", ""},
        {"", ""},
        {"/opt/ÉCOLE.bin", "École"}, // a first character beyond ASCII stays whole
        {"/opt/ÄÖÜ", "Äöü"},
        {"/opt/𝐀BC", "𝐀bc"}, // one character in two UTF-16 units
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitle(c.exe), c.title) << c.exe;
}

TEST(FullStopRule, ErrorBoxAddsAFullStopAfterACharacterAboveTheFullStop)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Disk full", "Disk full."},
        {"Error 42", "Error 42."},
        {"Done.", "Done."},
        {"Really!", "Really!"},                // '!' (33) is below '.' (46)
        {"(see log)", "(see log)"},            // ')' (41)
        {"ends in comma,", "ends in comma,"},  // ',' (44)
        {"ends in slash/", "ends in slash/."}, // '/' (47)
        {"ends in colon:", "ends in colon:."},
        {"trailing blank ", "trailing blank "},
        {"資料", "資料."}, // a UTF-8 byte above 46
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddFullStop(c.message), c.shown) << c.message;
}

TEST(FullStopRule, FatalBoxAddsAFullStopUnlessTheMessageEndsInOne)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""}, {"Disk full", "Disk full."}, {"Done.", "Done."}, {"Really!", "Really!."}, {"(see log)", "(see log)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FatalMessageLine(c.message), c.shown) << c.message;
}

TEST(ShowRequest, OnlyMaximisedAndMinimisedWithoutActivationChangeTheFirstShow)
{
    using enum TStartupState;
    const struct {
        int request;
        TStartupState state;
    } cases[] = {
        {-1, Normal}, {0, Normal},    {1, Normal},
        {2, Normal},  {3, Maximized}, {4, Normal},
        {5, Normal},  {6, Normal},    {7, MinimizedNoActivate},
        {8, Normal},  {9, Normal},    {10, Normal},
        {11, Normal}, {12, Normal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupState(c.request), c.state) << c.request;
}
