#pragma once
// The dialogs as the rest of the front end and the widgets reach them: installed when a setup
// run builds its fixed pages.

// Installs the dialogs and the setup hot keys of this module (once, at driver start).
void InstallFrontEndDialogs();
// Every setup run: the widgets' host, and the dialogs that stay built while it runs.
void PrepareSetupDialogs();
