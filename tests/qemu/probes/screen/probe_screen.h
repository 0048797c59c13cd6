#pragma once
// What the toolkit's screen probes share: their lines on the debug console, the 1024 x 768
// mode, the root component over the Graphics Output with the compositor's phases, and filled
// panels.

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/render_node.h"

// One line on the debug console (port 0x402), which the QEMU tests read.
void Tell(const char* line);
// Sets 1024 x 768 when the adapter offers it; otherwise the mode stays.
void ChooseMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop);
// Points the blitter at the screen (keeping what was there, for the end), builds the root
// component at the screen's size and registers the compositor's phases.
CRootComponent* OpenProbeScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop);
// A filled rectangle under parent; opaque when the colour's alpha is whole.
CRenderNode* Panel(CRenderNode* parent, int x, int y, int w, int h, UINT32 color);
