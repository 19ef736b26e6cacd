#pragma once

// Registers the images the terminal editor's form and toolbar tiles name (its own drawn icons and
// the control GUI's images it shares). Both live in static libraries, so nothing registers them
// before this runs; call it before setupUi of the form. Safe to call more than once.
void initTerminalEditorResources();
