// The fetch benchmark's window part, run in a child process in FOLDER (over its db1.mdb): the real
// application and main window (Qt offscreen), the row query opened as the "Open" button opens it,
// the longest lateness of a 1 ms timer on the user-interface thread while the rows arrive (with the
// processor time that thread used in the worst gap, and how late a thread that only sleeps woke
// meanwhile), the time from the open returning to the first row in the grid, and the process's peak
// resident memory. Prints its figures as key=value lines. With timeCount it also times the count
// statement on its own right after the press, so that the press's time beyond the count shows.
#pragma once

#include <string>

int WindowPart(const std::string& folder, char* argv0, bool timeCount = false);

// The close part, over a db1.mdb whose one row the engine takes seconds to build: the program's
// window opens the row query, and half a second later, the row still being built, the window is
// closed. Prints when it was closed (close_at_ns, on the steady clock): the driver measures from
// there to the process's end.
int ClosePart(const std::string& folder, char* argv0);
