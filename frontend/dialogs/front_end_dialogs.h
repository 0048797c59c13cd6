#pragma once
// The dialogs as the rest of the front end and the widgets reach them: installed when a setup
// run builds its fixed pages.

// Builds the shared message dialog and installs the dialogs, the widgets' host and the setup
// hot keys of this module.
void InstallFrontEndDialogs();
