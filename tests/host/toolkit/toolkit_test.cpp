/*
 * Gives each toolkit test a root node and a compositor screen over it, and takes them down again
 * in an order that leaves the compositor no dead root. Its main check paints the dirty rectangles
 * as the program would, paints everything again into a second bitmap and compares the two pixel by
 * pixel.
 */
#include "tests/host/toolkit/toolkit_test.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"

// A file that cannot be opened gives an empty vector and no error, so callers have to check what
// they build from it.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// 32-bit top-down BMP: any viewer opens it, and it needs no encoder.
bool WritePicture(const gfx::Bitmap& bitmap, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const std::uint32_t bytes = static_cast<std::uint32_t>(bitmap.StrideBytes()) * bitmap.Height();
  u16(0x4D42);
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels.
  u32(54 + bytes);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(bitmap.Width()));
  u32(static_cast<std::uint32_t>(-bitmap.Height()));
  u16(1);
  u16(32);
  // Six zero fields end the header: no compression, then image size, resolution and palette counts
  // left unset.
  for (int i = 0; i < 6; ++i) u32(0);
  out.write(reinterpret_cast<const char*>(bitmap.Pixels()), bytes);
  return static_cast<bool>(out);
}

void ToolkitTest::SetUp() {
  CUISystem::Instance()->OpenKeyboard();
  root_ = new CRenderNode(nullptr);
  root_->SetWidth(kWidth);
  root_->SetHeight(kHeight);
  compositor_ = CDirtyRegionManager::Instance();
  ASSERT_TRUE(compositor_->SetScreen(root_, kWidth, kHeight));
}

void ToolkitTest::TearDown() {
  // The compositor must let go of the root before the root is released.
  compositor_->SetScreen(nullptr, kWidth, kHeight);
  SetLabelFonts({});
  if (root_ != nullptr) root_->Release();
}

gfx::Typeface* ToolkitTest::Font() {
  // Loaded on first use and kept for the rest of the test; fontBytes_ is declared before font_ and
  // so outlives it.
  if (!font_) {
    fontBytes_ = ReadFileBytes(TOOLKIT_TEST_FONT);
    font_ = gfx::Typeface::FromMemory(fontBytes_);
  }
  return font_.get();
}

void ToolkitTest::RunPhases() {
  compositor_->OnPhase(phase::kLayout, 0);
  compositor_->OnPhase(phase::kRepaint, 1);
}

void ToolkitTest::PaintAndCompare(const char* step) {
  RunPhases();
  auto full = gfx::Bitmap::Create(kWidth, kHeight);
  ASSERT_TRUE(full);
  compositor_->PaintAll(*full);
  const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
  int differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (screen.Row(y)[x] == full->Row(y)[x]) continue;
      // Only the first difference is located; later ones are just counted, so one failure reports
      // the whole picture.
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (differing != 0) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    WritePicture(screen, name + "-incremental.bmp");
    WritePicture(*full, name + "-full.bmp");
    ADD_FAILURE() << step << ": " << differing << " pixels differ, first at (" << firstX << ", " << firstY
                  << "): " << std::hex << screen.Row(firstY)[firstX] << " against " << full->Row(firstY)[firstX]
                  << "; pictures kept as " << name << "-incremental.bmp and -full.bmp";
  }
}
