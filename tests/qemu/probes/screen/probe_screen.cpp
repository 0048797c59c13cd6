#include "tests/qemu/probes/screen/probe_screen.h"

#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "toolkit/tree/compositor.h"

namespace {
constexpr UINT16 kDebugConsolePort = 0x402;
}

void Tell(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

void ChooseMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) continue;
    const bool wanted = info->HorizontalResolution == 1024 && info->VerticalResolution == 768;
    IgnoreStatus(gBS->FreePool(info));
    if (wanted) {
      IgnoreStatus(gop->SetMode(gop, mode));
      return;
    }
  }
}

CRootComponent* OpenProbeScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;
  CScreenBlitter* blitter = CScreenBlitter::Instance();
  blitter->SetGraphicsOutput(gop);
  blitter->SetScreenSize(width, height);
  IgnoreStatus(blitter->SaveScreen());
  CRootComponent* root = CRootComponent::Instance();
  root->Build(width, height);
  CDirtyRegionManager::Instance()->RegisterPhases();
  return root;
}

CRenderNode* Panel(CRenderNode* parent, int x, int y, int w, int h, UINT32 color) {
  auto* node = new CRenderNode(parent);
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(h);
  node->SetBackgroundColor(color);
  node->SetOpaque((color >> 24) == 0xFF);
  return node;
}
