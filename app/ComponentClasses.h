// The kinds of component a window definition may name: the controls and the data components.
#pragma once

// Registers them by class name, once, before any window is read: the run time does it as it
// starts, and so does the main of the tests that read windows.
void RegisterStandardComponents();
