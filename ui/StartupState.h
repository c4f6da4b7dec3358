// How the main window first shows: the show request a process may be started with, and the
// window state each request leads to.
#pragma once

// The show request a process may be started with.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWDEFAULT = 10;

enum class TStartupState { Normal, Maximized, MinimizedNoActivate };
// How the main window first shows for a show request.
TStartupState StartupState(int showCommand);
