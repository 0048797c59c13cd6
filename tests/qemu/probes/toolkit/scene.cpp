// A scene of the toolkit in OVMF: the root component with its content node, labels in three
// scripts with colour escapes, pictures decoded by the toolkit's decoders (PNG, JPEG, BMP;
// one scaled, one turned, one translucent) and the pointer cursor gliding over them. Every
// frame goes through the layout and repaint phases, dirty rectangles and Blt. It tells its
// state on the debug console (port 0x402) and keeps the scene up for a while.

#include <cstdio>
#include <memory>
#include <span>

#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "tests/qemu/probes/screen/probe_screen.h"
#include "toolkit/io/file_stream.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/image_decoder.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/compositor.h"

extern "C" const std::uint8_t scene_font[], scene_font_end[];
extern "C" const std::uint8_t scene_badge[], scene_badge_end[];
extern "C" const std::uint8_t scene_photo[], scene_photo_end[];
extern "C" const std::uint8_t scene_tile[], scene_tile_end[];
extern "C" const std::uint8_t scene_arrow[], scene_arrow_end[];

namespace {

constexpr UINT32 kReadyTick = 40;   // 4 s: the glide is over
constexpr UINT32 kIdleTick = 80;    // 4 s later: nothing moved, so nothing may have been sent
constexpr UINT32 kQuitTick = 1200;  // 2 minutes on screen

std::unique_ptr<gfx::Bitmap> Decode(const std::uint8_t* begin, const std::uint8_t* end, const char* what) {
  auto bitmap = DecodeImage({begin, static_cast<size_t>(end - begin)});
  char line[96];
  std::snprintf(line, sizeof(line), "toolkit scene: %s %s", what, bitmap ? "decoded" : "failed to decode");
  Tell(line);
  return bitmap;
}

CRenderNode* Picture(CRenderNode* parent, const gfx::Bitmap* bitmap, int x, int y, int w, int h) {
  auto* node = new CRenderNode(parent);
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(h);
  node->SetImage(bitmap);
  node->SetShowImage(true);
  return node;
}

CTextLabel* Label(CRenderNode* parent, int x, int y, int w, int h, int size, UINT32 color, const CHAR16* text) {
  auto* label = new CTextLabel(parent);
  CRenderNode* node = label->GetNode();
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(h);
  node->SetForegroundColor(color);
  label->fontSize = size;
  label->SetText(text);
  label->Release();
  return label;
}

// Moves the cursor the way the pointer poll does, along a path over the pictures.
class Glide : public CAnimationTarget {
 public:
  explicit Glide(CRenderNode* cursor) : cursor_(cursor) {}
  void OnAnimationStep(UINT32 id, double t) override {
    const int x = static_cast<int>(120 + 560 * t);
    const int y = static_cast<int>(500 - 160 * t + 120 * t * t);
    cursor_->SetX(x);
    cursor_->SetY(y);
  }

 private:
  CRenderNode* cursor_;
};

class SceneClock : public CTimerCallback {
 public:
  void OnTimerTick() override {
    ++ticks_;
    if (ticks_ == kReadyTick) {
      CDirtyRegionManager* compositor = CDirtyRegionManager::Instance();
      char line[160];
      std::snprintf(line, sizeof(line), "toolkit scene: ready, %llu frames, %llu pixels sent, %llu surface bytes",
                    static_cast<unsigned long long>(compositor->Frame()),
                    static_cast<unsigned long long>(compositor->BlittedPixels()),
                    static_cast<unsigned long long>(SurfaceByteTotal()));
      Tell(line);
      sentAtReady_ = compositor->BlittedPixels();
    }
    if (ticks_ == kIdleTick) {
      char line[96];
      std::snprintf(line, sizeof(line), "toolkit scene: idle, %llu pixels sent since ready",
                    static_cast<unsigned long long>(CDirtyRegionManager::Instance()->BlittedPixels() - sentAtReady_));
      Tell(line);
    }
    if (ticks_ == kQuitTick) CUISystem::Instance()->quit = true;
  }

 private:
  UINT32 ticks_ = 0;
  UINT64 sentAtReady_ = 0;
};

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
  if (gop == nullptr) {
    Tell("toolkit scene: no Graphics Output");
    return EFI_UNSUPPORTED;
  }
  ChooseMode1024(gop);
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;

  // The font reaches the labels the way the front end's default typeface does: a built-in
  // file read through the file layer.
  static const BUILT_IN_FILE kBuiltIn[] = {
      {"DroidSans.ttf", {scene_font, static_cast<size_t>(scene_font_end - scene_font)}}};
  SetBuiltInFiles(kBuiltIn);
  UINT32 fontSize = 0;
  std::uint8_t* fontBytes = ReadWholeFileStream("DroidSans.ttf", &fontSize);
  auto typeface = fontBytes != nullptr ? gfx::Typeface::FromMemory({fontBytes, fontSize}) : nullptr;
  if (!typeface) {
    Tell("toolkit scene: no typeface");
    return EFI_NOT_FOUND;
  }
  static LABEL_FONT fonts[1];
  fonts[0] = {{}, typeface.get()};
  SetLabelFonts(fonts);

  CRootComponent* root = OpenProbeScreen(gop);

  CRenderNode* content = root->ContentNode();
  content->SetBackgroundColor(0xFF101418);
  content->SetOpaque(true);
  const int left = static_cast<int>(width - 896) / 2;
  const int top = static_cast<int>(height - 600) / 2;
  CRenderNode* panel = Panel(content, left, top, 896, 600, 0xFF1B2127);
  Panel(panel, 0, 0, 896, 4, 0xFF1CECFE);
  Label(panel, 40, 28, 816, 48, 34, 0xFFF2F5F7, u"Toolkit scene");
  Label(panel, 40, 84, 816, 36, 24, 0xFFF2F5F7,
        u"Загрузка и настройка \x00B7 启动设置 \x00B7 起動設定 \x00B7 부팅 \x2190\x2192\x2191\x2193");
  Label(panel, 40, 126, 816, 32, 20, 0xFFF2F5F7,
        u"\\x1b[1;34;mAccent\\x1b[1;45;m, \\x1b[1;31;mwarning\\x1b[1;37;m and secondary text from colour escapes");
  auto* paragraph = Label(panel, 40, 170, 420, 20, 18, 0xFF9AA7B2,
                          u"Only what changes is painted again: every move marks its old and new area, and the "
                          u"compositor draws the tree once for each dirty rectangle before Blt sends it on.");
  paragraph->GetNode()->SetAutoHeight(true);
  paragraph->SetText(paragraph->Text());

  const auto photo = Decode(scene_photo, scene_photo_end, "JPEG");
  const auto badge = Decode(scene_badge, scene_badge_end, "PNG");
  const auto tile = Decode(scene_tile, scene_tile_end, "BMP");
  const auto arrow = Decode(scene_arrow, scene_arrow_end, "cursor PNG");
  if (photo) Picture(panel, photo.get(), 40, 300, 320, 192);
  if (badge) {
    Picture(panel, badge.get(), 400, 300, 128, 128);
    CRenderNode* glass = Picture(panel, badge.get(), 250, 250, 96, 96);
    glass->SetAlpha(150);
  }
  if (tile) {
    CRenderNode* turned = Picture(panel, tile.get(), 600, 320, 144, 144);
    turned->SetPivotX(72);
    turned->SetPivotY(72);
    turned->SetRotation(20);
  }
  Label(panel, 40, 520, 816, 28, 18, 0xFF9AA7B2, u"JPEG \x00B7 PNG, scaled and translucent \x00B7 BMP, turned");

  CRenderNode* cursor = root->Cursor() != nullptr ? root->Cursor()->GetNode() : nullptr;
  Glide glide(cursor);
  CAnimation animation(EaseOutQuad);
  if (cursor != nullptr && arrow) {
    cursor->SetImage(arrow.get());
    cursor->BringToFront();
    animation.target = &glide;
    animation.timing.duration = 3000;
    animation.Start();
  }
  // The tooltip panel, shown beside where the glide ends.
  if (CLabelPanel* tooltip = root->Tooltip()) {
    // Wide enough for one line: the panel's label follows its width.
    tooltip->GetNode()->SetWidth(366);
    tooltip->SetText(u"Tooltip: a label panel, six pixels larger than its text");
    tooltip->GetNode()->SetX(left + 490);
    tooltip->GetNode()->SetY(top + 500);
    tooltip->GetNode()->SetVisible(true);
    tooltip->GetNode()->BringToFront();
    if (cursor != nullptr) cursor->BringToFront();
  }
  SceneClock clock;
  if (CTimerService::Instance()->AddCallbackTimer(&clock, 1) == -1) Tell("toolkit scene: no timer slot");

  char line[128];
  std::snprintf(line, sizeof(line), "toolkit scene: running on %ux%u", static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  Tell(line);
  CUISystem::Instance()->Run();
  IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
  Tell("toolkit scene: done");
  return EFI_SUCCESS;
}
