// The show request's window state.
#include "ui/StartupState.h"

// Two requests have states of their own; any other number, SW_SHOWDEFAULT included, gives Normal.
TStartupState StartupState(int showCommand)
{
    switch (showCommand) {
    case SW_SHOWMAXIMIZED:
        return TStartupState::Maximized;
    case SW_SHOWMINNOACTIVE:
        return TStartupState::MinimizedNoActivate;
    default:
        return TStartupState::Normal;
    }
}
