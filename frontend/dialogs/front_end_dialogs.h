#pragma once
// The dialogs as the rest of the front end and the widgets reach them: installed when a setup
// run builds its fixed pages.

// Installs the dialogs and the setup hot keys of this module (once, at driver start). The
// dialogs' trees are built when first shown in a run.
void InstallFrontEndDialogs();
