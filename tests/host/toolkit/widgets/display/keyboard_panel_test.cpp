#include "toolkit/widgets/display/keyboard_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

// A keyboard driver with a window of its own: answers the size, position and pixel reads
// and records where it is told to move.
struct FakeKeyboard {
  SCREEN_KEYBOARD_PROTOCOL protocol = {};
  UINT32 width = 600;
  UINT32 height = 200;
  UINT32 left = 212;
  UINT32 top = 500;
  UINT32 colour = 0xFF123456;
  struct Move {
    UINT32 top, left;
    bool operator==(const Move&) const = default;
  };
  std::vector<Move> moves;

  FakeKeyboard() {
    protocol.GetWindowSize = GetWindowSize;
    protocol.GetWindowPosition = GetWindowPosition;
    protocol.SetWindowPosition = SetWindowPosition;
    protocol.GetWindowPixels = GetWindowPixels;
  }
  static EFI_STATUS EFIAPI GetWindowSize(SCREEN_KEYBOARD_PROTOCOL* self, UINT32* w, UINT32* h) {
    *w = From(self)->width;
    *h = From(self)->height;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetWindowPosition(SCREEN_KEYBOARD_PROTOCOL* self, UINTN, UINT32* t, UINT32* l) {
    *t = From(self)->top;
    *l = From(self)->left;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetWindowPosition(SCREEN_KEYBOARD_PROTOCOL* self, UINTN, UINT32 t, UINT32 l) {
    From(self)->moves.push_back({t, l});
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetWindowPixels(SCREEN_KEYBOARD_PROTOCOL* self, UINT32** buffer) {
    FakeKeyboard* keyboard = From(self);
    for (UINT32 i = 0; i < keyboard->width * keyboard->height; ++i) (*buffer)[i] = keyboard->colour;
    return EFI_SUCCESS;
  }
  static FakeKeyboard* From(SCREEN_KEYBOARD_PROTOCOL* self) { return reinterpret_cast<FakeKeyboard*>(self); }
};
static_assert(offsetof(FakeKeyboard, protocol) == 0);

class KeyboardPanelTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The host places the panel under the content node of a 1024 x 768 screen.
    root_->SetWidth(kScreenWidth);
    root_->SetHeight(kScreenHeight);
    ASSERT_TRUE(compositor_->SetScreen(root_, kScreenWidth, kScreenHeight));
    content_ = MakeParent()->GetNode();
    content_->SetWidth(kScreenWidth);
    content_->SetHeight(kScreenHeight);
  }
  COnScreenKeyboardPanel* Make(SCREEN_KEYBOARD_PROTOCOL* keyboard, INT32 inset) {
    auto* panel = Adopt(new COnScreenKeyboardPanel(content_));
    panel->SetFrameInsets(inset, inset);
    panel->SetInterface(keyboard);
    return panel;
  }

  static constexpr UINT32 kScreenWidth = 1024;
  static constexpr UINT32 kScreenHeight = 768;
  CRenderNode* content_ = nullptr;
  FakeKeyboard keyboard_;
};

TEST_F(KeyboardPanelTest, FramesTheDriversWindowAndShowsItsPixels) {
  COnScreenKeyboardPanel* panel = Make(&keyboard_.protocol, 0);
  panel->UpdateFromDriver(true, nullptr, 0);
  CRenderNode* node = panel->Node();
  CRenderNode* picture = panel->PictureNode();
  EXPECT_EQ(panel->TitleHeight(), 40);
  EXPECT_EQ(node->GetX(), 210);
  EXPECT_EQ(node->GetY(), 460);
  EXPECT_EQ(node->GetWidth(), 604);
  EXPECT_EQ(node->GetHeight(), 242);
  EXPECT_EQ(picture->GetX(), 2);
  EXPECT_EQ(picture->GetY(), 40);
  EXPECT_EQ(picture->GetWidth(), 600);
  EXPECT_EQ(picture->GetHeight(), 200);
  EXPECT_TRUE(picture->IsShowImage());
  ASSERT_NE(picture->GetImage(), nullptr);
  EXPECT_EQ(picture->GetImageWidth(), 600);
  EXPECT_EQ(picture->GetImageHeight(), 200);

  // With insets the frame sits inside them and the window stays where the driver has it.
  COnScreenKeyboardPanel* inset = Make(&keyboard_.protocol, 6);
  inset->UpdateFromDriver(true, nullptr, 0);
  EXPECT_EQ(inset->Node()->GetX(), 204);
  EXPECT_EQ(inset->Node()->GetY(), 454);
  EXPECT_EQ(inset->Node()->GetWidth(), 616);
  EXPECT_EQ(inset->PictureNode()->GetAbsX(), 212);
  EXPECT_EQ(inset->PictureNode()->GetAbsY(), 500);
}

TEST_F(KeyboardPanelTest, WithoutTheDriverPlacesItselfAtTheOriginWithTheCallersPixels) {
  COnScreenKeyboardPanel* panel = Make(nullptr, 3);
  std::vector<UINT32> pixels(4 * 2, 0xFF00FF00);
  panel->PictureNode()->SetWidth(4);
  panel->UpdateFromDriver(false, pixels.data(), pixels.size() * sizeof(UINT32));
  EXPECT_EQ(panel->TitleHeight(), 15);
  EXPECT_EQ(panel->Node()->GetX(), -3 - 2);
  EXPECT_EQ(panel->Node()->GetY(), -3 - 15);
  EXPECT_TRUE(panel->PictureNode()->IsShowImage());
}

TEST_F(KeyboardPanelTest, ReleaseKeepsThePanelOnScreenAndMovesTheDriversWindow) {
  COnScreenKeyboardPanel* panel = Make(&keyboard_.protocol, 0);
  panel->UpdateFromDriver(true, nullptr, 0);
  CRenderNode* node = panel->Node();
  // A press on the title bar starts a drag; the drag leaves the panel past the right edge.
  const INT32 titleX = node->GetAbsX() + 100;
  const INT32 titleY = node->GetAbsY() + 10;
  router_->OnMove(titleX, titleY, 0);
  EXPECT_TRUE(panel->IsOverTitle());
  router_->OnLeftDown(titleX, titleY, 0);
  EXPECT_TRUE(panel->IsPressed());
  EXPECT_TRUE(panel->GetDragTracker().tracking);
  node->SetX(600);
  node->SetY(-30);
  router_->OnLeftUp(titleX, titleY, 0);
  EXPECT_FALSE(panel->IsPressed());
  EXPECT_FALSE(panel->draggable);
  EXPECT_EQ(node->GetX() + node->GetWidth(), static_cast<INT32>(kScreenWidth));
  EXPECT_EQ(node->GetY(), 0);
  ASSERT_EQ(keyboard_.moves.size(), 1u);
  EXPECT_EQ(keyboard_.moves[0], (FakeKeyboard::Move{40, 1024 - 604 + 2}));
}

TEST_F(KeyboardPanelTest, PressOnTheKeysNeverDrags) {
  COnScreenKeyboardPanel* panel = Make(&keyboard_.protocol, 0);
  panel->UpdateFromDriver(true, nullptr, 0);
  CRenderNode* picture = panel->PictureNode();
  const INT32 x = picture->GetAbsX() + 50;
  const INT32 y = picture->GetAbsY() + 50;
  router_->OnMove(x, y, 0);
  EXPECT_FALSE(panel->IsOverTitle());
  router_->OnLeftDown(x, y, 0);
  EXPECT_FALSE(panel->draggable);
  EXPECT_FALSE(panel->GetDragTracker().tracking);
  router_->OnLeftUp(x, y, 0);
  EXPECT_EQ(panel->Node()->GetX(), 210);
}

}  // namespace
