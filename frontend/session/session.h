#pragma once
// The frame around every graphical setup run: the engine's entry into the front end, the
// screen mode and scale, the pointer device, the five POST user-interface operations that the
// front end takes over while it owns the screen, the choice between the boot menu, the update
// utility and the setup pages, the main loop, and the end of a run (screen cleared, resources
// released, reset when one is pending).

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"

// Size of the graphics mode in use and its scale against 1024 x 768; the factors keep their
// value after a run.
extern UINT32 gScreenWidth;
extern UINT32 gScreenHeight;
extern float gScaleX;
extern float gScaleY;

// The engine's entry (its RunGraphicalSetup call lands here).
EFI_STATUS EnterGraphicalSetup();
// Once per boot, before the first setup screen.
EFI_STATUS PrepareGraphicalSetupScreen();
EFI_STATUS RunSetupSession();
// One run of the front end; an error when the setup pages could not be entered.
EFI_STATUS RunFrontEnd();
void CleanupSetupSession();
// Sets the first graphics mode 1024 pixels wide; leaves the mode when none is.
void SelectGopMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop);
// The scale factors for a screen size.
void ComputeScale(UINT32 width, UINT32 height, float* scaleX, float* scaleY);

// Sets the mode whose size is nearest (the later among equals).
void SetNearestGraphicsMode(UINT32 width, UINT32 height);

// The graphical boot menu over the setup screen.
void RunGuiBootMenu();
EFI_STATUS ShowGuiBootMenu();

// Puts the graphical message box, popup menu and progress box into the POST services for the
// run (and the progress-bar set-up and step, which do nothing graphically); false when
// nothing was replaced. Restoring puts the engine's own functions back.
struct GRAPHICAL_POST_OPERATIONS;
bool ReplacePostOperations(const GRAPHICAL_POST_OPERATIONS* operations);
void RestorePostOperations();
// Keeps the engine's own five operations (at driver start, before any replacement).
void CaptureEnginePostOperations();

// The update utility, over the setup pages or in their place.
EFI_STATUS RunFlashUtility();
// Frees what the utility holds (its page, file listing and drive list) when the session ends
// with it open.
void ReleaseFlashUtility();

// Fills the engine's calls up into the front end (at driver start).
void InstallFrontEndCalls();
