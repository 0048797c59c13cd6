// A tab's page slides in from the right while the page shown before fades out and ends hidden.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/model/form_pages.h"
#include "frontend/pages/advanced_mode.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"

namespace {

using namespace whole_script;

constexpr UINT16 kTuningFormId = 10009;
constexpr UINT32 kTuningTab = 2;

// One sample per hook call: where the arriving page stands, and whether and how strongly the
// leaving one still shows.
struct FRAME {
  INT32 incomingX;
  bool outgoingVisible;
  UINT8 outgoingAlpha;
};

// Notes both pages after each animation step.
class SlideRecorder final : public CPhaseHook {
 public:
  // The hook stays registered after the test, so the two pointers act as its switch. Samples are
  // taken only while both are set, which keeps frames down to the slide itself.
  void OnPhase(UINT32, UINT32) override {
    if (incoming != nullptr && outgoing != nullptr)
      frames.push_back({incoming->GetX(), outgoing->IsVisible(), outgoing->GetAlpha()});
  }
  CRenderNode* incoming = nullptr;
  CRenderNode* outgoing = nullptr;
  std::vector<FRAME> frames;
};

TEST(PageSlideTest, ATabsPageSlidesInAndThePageBeforeFadesOut) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  // The UI system keeps its hooks for the process.
  static SlideRecorder recorder;
  INT32 home = -1;
  bool settledVisible = false;
  std::vector<WholeStep> script = ToAdvancedMode();
  // This step has to come before the click: it reads the page's resting X as home before the slide
  // moves it, and adds the hook in time for the first animation step.
  script.push_back(WholeStep::Call([&] {
    PAGE_NODE* tuning = FindFormPageById(kTuningFormId);
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(gFormPages.currentControlList, nullptr);
    recorder.incoming = tuning->RenderNode();
    recorder.outgoing = gFormPages.currentControlList->RenderNode();
    ASSERT_NE(recorder.incoming, nullptr);
    ASSERT_NE(recorder.outgoing, nullptr);
    home = recorder.incoming->GetX();
    ASSERT_GE(CUISystem::Instance()->AddPhaseHook(&recorder, phase::kAnimate, 0), 0);
  }));
  Click(script, TabX(kTuningTab), kTabY);
  // The recorder is static and outlives the setup, so its node pointers are cleared here, while
  // the nodes still exist.
  script.push_back(WholeStep::Call([&] {
    settledVisible = recorder.incoming->IsVisible();
    recorder.incoming = recorder.outgoing = nullptr;
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);

  // An assertion rather than an expectation, because front() and back() below need a non-empty
  // vector.
  ASSERT_GE(recorder.frames.size(), 4u) << "a slide of 400 ms takes several frames";
  const FRAME& first = recorder.frames.front();
  const FRAME& last = recorder.frames.back();
  EXPECT_GT(first.incomingX, home + 100) << "the page starts from the right";
  EXPECT_TRUE(first.outgoingVisible) << "the page before fades out where it stands";
  EXPECT_LT(first.outgoingAlpha, 255);
  // Equal neighbours are allowed, so a step that does not move the page passes; a step back to the
  // right fails.
  for (size_t i = 1; i < recorder.frames.size(); ++i) {
    EXPECT_LE(recorder.frames[i].incomingX, recorder.frames[i - 1].incomingX) << "frame " << i;
  }
  EXPECT_EQ(last.incomingX, home);
  EXPECT_FALSE(last.outgoingVisible);
  EXPECT_EQ(last.outgoingAlpha, 255) << "ready to be shown again";
  EXPECT_TRUE(settledVisible);
}

}  // namespace
