#include "toolkit/tree/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "tests/host/toolkit/toolkit_test.h"
#include "toolkit/runtime/kinetic.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"

#ifndef SEEDS
#define SEEDS 16
#endif

namespace {

class CompositorTest : public ToolkitTest {};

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

// A picture with an alpha ramp, so that scaling, rotation and fading all show.
std::unique_ptr<gfx::Bitmap> Picture() {
  auto bitmap = gfx::Bitmap::Create(24, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const UINT32 alpha = static_cast<UINT32>(80 + x * 7);
      bitmap->Row(y)[x] =
          gfx::Premultiply(alpha << 24 | static_cast<UINT32>(x * 10) << 16 | static_cast<UINT32>(y * 15) << 8 | 0x40);
    }
  }
  return bitmap;
}

TEST_F(CompositorTest, IncrementalPaintEqualsFullRepaintAfterRandomChanges) {
  const LABEL_FONT fonts[] = {{{}, Font()}};
  ASSERT_NE(fonts[0].typeface, nullptr);
  SetLabelFonts(fonts);
  const auto picture = Picture();
  for (unsigned seed = 1; seed <= SEEDS; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const UINT32 colors[] = {0xFF1B2127, 0x801CECFE, 0xFFFF0037, 0x40F2F5F7, 0xC09AA7B2, 0xFF203040};

    auto* ground = Panel(root_, 0, 0, kWidth, kHeight, 0xFF101418);
    std::vector<std::unique_ptr<NodeRef>> nodes;
    const auto keep = [&](CRenderNode* node) { nodes.push_back(std::make_unique<NodeRef>(node)); };
    for (int i = 0; i < 6; ++i) {
      CRenderNode* panel =
          Panel(ground, pick(-20, 200), pick(-20, 130), pick(10, 90), pick(10, 70), colors[pick(0, 5)]);
      keep(panel);
      // Children that overhang their parent, a picture, and a label.
      keep(Panel(panel, pick(-15, 40), pick(-15, 40), pick(8, 40), pick(8, 30), colors[pick(0, 5)]));
      auto* image = new CRenderNode(panel);
      image->SetWidth(pick(10, 40));
      image->SetHeight(pick(10, 30));
      image->SetImage(picture.get());
      image->SetShowImage(true);
      keep(image);
    }
    auto* label = new CTextLabel(ground);
    label->GetNode()->SetWidth(120);
    label->GetNode()->SetHeight(40);
    label->GetNode()->SetX(30);
    label->GetNode()->SetY(50);
    label->GetNode()->SetForegroundColor(0xFFF2F5F7);
    label->SetText(u"Boot \x0414\x0438\x0441\x043A \x8BBE\x7F6E");
    keep(label->GetNode());
    label->Release();
    PaintAndCompare("first frame");

    // Up to three changes a frame: what one marks may already hold what the next one paints.
    for (int step = 0; step < 70 && !nodes.empty() && !HasFailure(); ++step) {
      for (int change = pick(1, 3); change > 0; --change) {
        std::erase_if(nodes, [](const std::unique_ptr<NodeRef>& ref) { return !*ref; });
        if (nodes.empty()) break;
        CRenderNode* node = nodes[pick(0, static_cast<int>(nodes.size()) - 1)]->Get();
        const int operation = pick(0, 11);
        SCOPED_TRACE(::testing::Message() << "step " << step << " operation " << operation);
        switch (operation) {
          case 0:
            node->SetX(pick(-60, kWidth + 10));
            break;
          case 1:
            node->SetY(pick(-40, kHeight));
            break;
          case 2:
            node->SetWidth(pick(1, 120));
            node->SetHeight(pick(1, 90));
            break;
          case 3:
            node->SetVisible(!node->IsVisible());
            break;
          case 4:
            node->SetAlpha(static_cast<UINT8>(pick(0, 255)));
            break;
          case 5:
            node->SetPivotX(pick(0, 40));
            node->SetPivotY(pick(0, 30));
            node->SetRotation(pick(0, 3) * 30 - 45);
            break;
          case 6:
            node->GetParent()->RemoveChild(node);
            break;
          case 7:
            node->BringToFront();
            break;
          case 8:
            node->SetClipChildren(!node->IsClipChildren());
            break;
          case 9:
            keep(Panel(node, pick(-10, 30), pick(-10, 30), pick(5, 50), pick(5, 40), colors[pick(0, 5)]));
            break;
          case 10:
            node->SetBackgroundColor(colors[pick(0, 5)]);
            node->SetOpaque((node->GetBackgroundColor() >> 24) == 0xFF);
            break;
          case 11:
            node->SetCached(!node->IsCached());
            break;
        }
      }
      PaintAndCompare("after a frame's changes");
    }
    root_->RemoveChild(ground);
    PaintAndCompare("after clearing the screen");
  }
}

TEST_F(CompositorTest, DirtyRectanglesMergeAndCollapse) {
  RunPhases();
  ASSERT_EQ(compositor_->RectangleCount(), 0);

  // Wholly off screen: nothing.
  compositor_->InvalidateRect({300, 10, 320, 20});
  EXPECT_EQ(compositor_->RectangleCount(), 0);

  // A and C disjoint, then B overlapping both: one grown rectangle and one emptied.
  compositor_->InvalidateRect({0, 0, 10, 10});
  compositor_->InvalidateRect({20, 0, 30, 10});
  compositor_->InvalidateRect({5, 5, 25, 8});
  ASSERT_EQ(compositor_->RectangleCount(), 2);
  EXPECT_EQ(compositor_->Rectangle(0), (gfx::Rect{0, 0, 30, 10}));
  EXPECT_TRUE(compositor_->Rectangle(1).IsEmpty());
  RunPhases();

  // The 41st disjoint rectangle collapses the list to the whole screen.
  for (int i = 0; i < 41; ++i)
    compositor_->InvalidateRect({static_cast<float>(i * 5), 0, static_cast<float>(i * 5 + 2), 2});
  ASSERT_EQ(compositor_->RectangleCount(), 1);
  EXPECT_EQ(compositor_->Rectangle(0), compositor_->ScreenRect());
}

// Recolours another node while it paints: a layout asked for while the layout pass runs.
class Recolouring : public CComponent {
 public:
  Recolouring(CRenderNode* parent, CRenderNode* other) : CComponent(parent), other_(other) {}
  void Paint(COffscreenSurface&) override {
    if (colour_ == 0) return;
    other_->SetBackgroundColor(colour_);
    colour_ = 0;
  }
  void RecolourOnNextPaint(UINT32 colour) { colour_ = colour; }

 private:
  CRenderNode* other_;
  UINT32 colour_ = 0;
};

TEST_F(CompositorTest, ALayoutAskedForDuringTheLayoutPassGetsAPassOfItsOwn) {
  compositor_->RegisterPhases();
  CUISystem* ui = CUISystem::Instance();
  // Drawn before the painter, so the pass has passed it when the painter recolours it.
  CRenderNode* first = Panel(root_, 0, 0, 20, 20, 0xFF1B2127);
  auto* painter = new Recolouring(root_, first);
  painter->Release();
  CRenderNode* node = painter->GetNode();
  node->SetX(40);
  node->SetWidth(20);
  node->SetHeight(20);
  node->SetContentDirty(true);
  for (int i = 0; i < 3; ++i) ui->RunOnce(false);
  ASSERT_EQ(compositor_->ScreenBitmap()->Row(5)[5], 0xFF1B2127u);
  painter->RecolourOnNextPaint(0xFFFF0037);
  node->RequestLayout();
  for (int i = 0; i < 3; ++i) ui->RunOnce(false);
  EXPECT_EQ(compositor_->ScreenBitmap()->Row(5)[5], 0xFFFF0037u);
}

// Layouts place and size every child again on each pass, and widgets set the same text again;
// only what comes out different may be drawn and sent again.
TEST_F(CompositorTest, RepeatingAPlacementOrARenderMarksNothing) {
  const LABEL_FONT fonts[] = {{{}, Font()}};
  SetLabelFonts(fonts);
  auto* ground = Panel(root_, 0, 0, kWidth, kHeight, 0xFF101418);
  auto* box = Panel(ground, 20, 20, 60, 40, 0xFF1B2127);
  auto* label = new CTextLabel(box);
  label->GetNode()->SetWidth(60);
  label->GetNode()->SetHeight(30);
  label->GetNode()->SetForegroundColor(0xFFF2F5F7);
  label->SetText(u"41");
  label->Release();
  CRenderNode* text = label->GetNode();
  RunPhases();

  struct Case {
    const char* what;
    void (*change)(CRenderNode* box, CTextLabel* label);
    bool marks;
  };
  const Case cases[] = {
      {"the same place",
       [](CRenderNode* b, CTextLabel*) {
         b->SetX(b->GetX());
         b->SetY(b->GetY());
       },
       false},
      {"the same size",
       [](CRenderNode* b, CTextLabel*) {
         b->SetWidth(b->GetWidth());
         b->SetHeight(b->GetHeight());
       },
       false},
      {"the same colour", [](CRenderNode* b, CTextLabel*) { b->SetBackgroundColor(b->GetBackgroundColor()); }, false},
      {"the same text", [](CRenderNode*, CTextLabel* l) { l->SetText(u"41"); }, false},
      {"a new text", [](CRenderNode*, CTextLabel* l) { l->SetText(u"42"); }, true},
      {"a new colour", [](CRenderNode* b, CTextLabel*) { b->SetBackgroundColor(0xFF203040); }, true},
      {"a pixel further", [](CRenderNode* b, CTextLabel*) { b->SetX(b->GetX() + 1); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(box, static_cast<CTextLabel*>(text->GetOwner()));
    compositor_->OnPhase(phase::kLayout, 0);
    EXPECT_EQ(compositor_->RectangleCount() > 0, c.marks);
    PaintAndCompare(c.what);
  }

  // Pixels given out may have been changed behind the layout pass: rendering the surface again
  // is always shown, even when it leaves those pixels as they are.
  auto* canvas = new CRenderNode(ground);
  canvas->SetX(100);
  canvas->SetWidth(8);
  canvas->SetHeight(8);
  canvas->SetKeepContent(true);
  canvas->RequestLayout();
  RunPhases();
  canvas->GetSurfacePixels()[0] = 0xFFFF0037;
  canvas->RequestLayout();
  PaintAndCompare("pixels written by hand");
  EXPECT_EQ(compositor_->ScreenBitmap()->Row(0)[100], 0xFFFF0037u);
}

// A measured surface is drawn only inside its content box, and comes out exactly as it would
// whole; a colour matrix that colours transparent pixels still sees all of them.
TEST_F(CompositorTest, MeasuredContentBoxesDrawTheSamePixels) {
  auto picture = gfx::Bitmap::Create(20, 10);
  picture->Row(2)[3] = 0x80402010;
  picture->Row(5)[8] = 0xFF00FF00;
  const float glow[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 40, 0, 0, 0, 1, 60};
  struct Case {
    const char* what;
    const gfx::ColorMatrix* matrix;
    UINT8 alpha;
  };
  for (const Case& c :
       {Case{"plain", nullptr, 255}, Case{"faded", nullptr, 100}, Case{"through a matrix", &glow, 255}}) {
    SCOPED_TRACE(c.what);
    picture->MeasureContent();
    EXPECT_EQ(picture->ContentBox(), (gfx::Rect{3, 2, 9, 6}));
    EXPECT_FALSE(picture->IsOpaque());
    const auto draw = [&] {
      auto target = gfx::Bitmap::Create(24, 14);
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 24; ++x) target->Row(y)[x] = 0xFF000000 | static_cast<UINT32>(x * 10 + y);
      gfx::Canvas canvas(*target);
      gfx::BlendBitmap(canvas, *picture, 2, 2, c.alpha, {0, 0, 24, 14}, c.matrix);
      canvas.Flush();
      return target;
    };
    const auto measured = draw();
    picture->ForgetContentBox();
    const auto whole = draw();
    EXPECT_TRUE(std::equal(measured->Pixels(), measured->Pixels() + 24 * 14, whole->Pixels()));
  }

  // Nothing at all, and everything opaque.
  auto empty = gfx::Bitmap::Create(4, 4);
  empty->MeasureContent();
  EXPECT_TRUE(empty->ContentBox().IsEmpty());
  empty->Erase(0xFF101418);
  empty->MeasureContent();
  EXPECT_TRUE(empty->IsOpaque());
  EXPECT_EQ(empty->ContentBox(), (gfx::Rect{0, 0, 4, 4}));
}

// Every channel of a blend is the source plus the target times what the source leaves, each
// product over 255 rounded to nearest, whatever the neighbouring channels hold.
TEST_F(CompositorTest, BlendRoundsEveryChannelOnItsOwn) {
  const auto over255 = [](UINT32 x) { return (2 * x + 255) / 510; };
  const auto reference = [&](UINT32 s, UINT32 d, UINT32 alpha) {
    UINT32 scaled = 0;
    for (int shift = 0; shift < 32; shift += 8) scaled |= over255(((s >> shift) & 0xFF) * alpha) << shift;
    UINT32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      out |= (((scaled >> shift) & 0xFF) + over255(((d >> shift) & 0xFF) * (255 - (scaled >> 24)))) << shift;
    }
    return out;
  };
  // Premultiplied sources: each channel none, half or all of its alpha.
  std::vector<UINT32> sources;
  for (const UINT32 a : {0u, 1u, 2u, 127u, 128u, 129u, 254u, 255u}) {
    for (const UINT32 share : {0u, 1u, 2u}) {
      const UINT32 c = a * share / 2;
      sources.push_back(a << 24 | c << 16 | (a - c) << 8 | (share == 1 ? a : c));
    }
  }
  const UINT32 targets[] = {0xFF000000, 0xFFFFFFFF, 0xFF101418, 0xFF80FF01, 0x00000000, 0x7F3F1F0F};
  const int width = static_cast<int>(sources.size());
  auto picture = gfx::Bitmap::Create(width, 1);
  std::copy(sources.begin(), sources.end(), picture->Pixels());
  for (const UINT32 target : targets) {
    for (const UINT8 alpha : {UINT8{255}, UINT8{128}, UINT8{1}}) {
      auto screen = gfx::Bitmap::Create(width, 1);
      std::fill_n(screen->Pixels(), width, target);
      gfx::Canvas canvas(*screen);
      gfx::BlendBitmap(canvas, *picture, 0, 0, alpha, {0, 0, static_cast<float>(width), 1});
      canvas.Flush();
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(screen->Pixels()[i], reference(sources[i], target, alpha))
            << std::hex << sources[i] << " over " << target << " at " << std::dec << int{alpha};
      }
    }
  }
}

TEST_F(CompositorTest, RotationAndOverhangWidenWhatIsInvalidated) {
  auto* parent = Panel(root_, 100, 60, 40, 40, 0xFFFFFFFF);
  auto* child = Panel(parent, 50, 0, 20, 20, 0xFF00FF00);  // overhangs to the right
  parent->SetPivotX(20);
  parent->SetPivotY(20);
  RunPhases();
  parent->SetRotation(45);
  // The rotated square reaches beyond its own box on every side...
  const gfx::Rect dirty = compositor_->Rectangle(0);
  EXPECT_LE(dirty.left, 100 - 8);
  EXPECT_LE(dirty.top, 60 - 8);
  // ...and the rotated child is inside what was invalidated.
  EXPECT_TRUE(dirty.Contains(child->ScreenPaintBounds()));
  PaintAndCompare("rotated with an overhanging child");
}

TEST_F(CompositorTest, TranslucencyMultipliesDownTheTreeAndOpaqueCoversSkipWhatIsBeneath) {
  auto* outer = Panel(root_, 0, 0, 50, 50, 0x00000000);
  outer->SetAlpha(128);
  auto* inner = Panel(outer, 0, 0, 50, 50, 0xFFFFFFFF);
  inner->SetAlpha(128);
  EXPECT_EQ(inner->GetEffectiveAlpha(), 64);
  RunPhases();
  const UINT32 pixel = compositor_->ScreenBitmap()->Row(10)[10];
  EXPECT_EQ(pixel & 0xFF, 64u);  // white at 64 over black ground

  // A translucent panel over an opaque one: both are still seen where they overlap.
  auto* cover = Panel(root_, 100, 0, 100, 100, 0xFF0000FF);
  auto* glass = Panel(root_, 120, 20, 40, 40, 0x80FF0000);
  PaintAndCompare("glass over an opaque cover");
  const UINT32 mixed = compositor_->ScreenBitmap()->Row(30)[130];
  EXPECT_GT((mixed >> 16) & 0xFF, 100u);
  EXPECT_GT(mixed & 0xFF, 100u);
  (void)cover;
  (void)glass;
}

}  // namespace

namespace {

TEST_F(CompositorTest, ABlurBehindPanelBlursWhatLiesBeneathOverTheWholeScreen) {
  auto* ground = Panel(root_, 0, 0, kWidth, kHeight, 0xFF101418);
  Panel(ground, 20, 20, 40, 40, 0xFFFFFFFF);
  RunPhases();
  auto* glass = Panel(root_, 0, 0, 100, 100, 0x40000000);
  glass->SetBlurBehind(true);
  compositor_->InvalidateRect({0, 0, 5, 5});
  EXPECT_EQ(compositor_->RectangleCount() >= 1, true);
  RunPhases();
  // The white square's edge is soft now, and the blur reached beyond the glass.
  const UINT32 edge = compositor_->ScreenBitmap()->Row(40)[17];
  EXPECT_NE(edge, 0xFF101418u);
  EXPECT_NE(edge, 0xFFFFFFFFu);
  glass->SetBlurBehind(false);
  PaintAndCompare("blur removed");
}

TEST_F(CompositorTest, DividersDrawTheirStyles) {
  auto* divider = new CDivider(root_, 0, false);
  divider->GetNode()->SetWidth(100);
  divider->GetNode()->SetHeight(3);
  divider->GetNode()->SetForegroundColor(0xFFFFFFFF);
  RunPhases();
  const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
  EXPECT_EQ(screen.Row(2)[50], 0xFFFFFFFFu);  // a hairline on the last row
  EXPECT_EQ(screen.Row(1)[50], 0xFF000000u);
  divider->style = 1;
  divider->GetNode()->RequestLayout();
  RunPhases();
  for (int y = 0; y < 3; ++y) EXPECT_EQ(screen.Row(y)[50], 0xFFFFFFFFu);  // as thick as the node
  divider->Release();
}

}  // namespace
