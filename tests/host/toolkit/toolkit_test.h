#pragma once
// The toolkit's test fixture: a fresh fake firmware, a screen of its own with a compositor over
// it, and the test font. Failed picture comparisons keep both pictures.

#include <memory>
#include <string>
#include <vector>

#include "tests/fake/firmware_test.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/font.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"

class ToolkitTest : public FirmwareTest {
 protected:
  static constexpr int kWidth = 240;
  static constexpr int kHeight = 160;

  void SetUp() override;
  void TearDown() override;

  // Lays out, repaints the dirty rectangles, and checks the screen against a repaint of
  // everything; on a difference writes both pictures and fails.
  void PaintAndCompare(const char* step);
  void RunPhases();
  gfx::Typeface* Font();

  CRenderNode* root_ = nullptr;
  CDirtyRegionManager* compositor_ = nullptr;
  std::vector<std::uint8_t> fontBytes_;
  std::unique_ptr<gfx::Typeface> font_;
};

// Writes a picture as a BMP file (for failed comparisons).
bool WritePicture(const gfx::Bitmap& bitmap, const std::string& path);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
