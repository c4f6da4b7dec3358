// The COM support of the program: initialising the user-interface thread's apartment is the
// application's initialisation step, and the apartment is left again when the program finalises,
// if initialising it succeeded.
#pragma once

// Makes the apartment's initialisation the application's initialisation step.
void RegisterComInitialization();
// CoInitialize(nullptr); S_OK or S_FALSE sets the uninitialise-at-exit flag.
void InitComObj();
// CoUninitialize when the flag is set; clears it.
void FinalizeComObj();
bool NeedToUninitialize();
