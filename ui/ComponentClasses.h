// The kinds of component a window definition may name: the controls and the data components.
#pragma once

// Registers them by class name. ReadComponents does it before it reads the first definition.
void RegisterStandardComponents();
