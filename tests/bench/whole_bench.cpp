// The graphical budgets, measured on the whole setup over the board's pages: run from an
// optimised build without sanitizers by `./dev bench`. Prints one "key value" line for each
// figure; times are given in blends, one translucent 1024x768 source-over through the
// toolkit's canvas, timed in the same program.

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bench/screen_audit.h"
#include "tests/host/whole/whole_setup.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/canvas.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanF7 = 0x11;
constexpr double kMib = 1024.0 * 1024.0;

// The median of many blends: a translucent picture over an opaque one, the whole screen.
double BlendSeconds() {
  auto target = gfx::Bitmap::Create(1024, 768);
  auto source = gfx::Bitmap::Create(1024, 768);
  if (target == nullptr || source == nullptr) return 0;
  target->Erase(0xFF101418);
  target->SetOpaque(true);
  source->Erase(0x800D1013);  // half-transparent, premultiplied
  gfx::Canvas canvas(*target);
  std::vector<double> times;
  for (int i = 0; i < 101; ++i) {
    const auto start = std::chrono::steady_clock::now();
    canvas.DrawBitmap(*source, 0, 0);
    canvas.Flush();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + 50, times.end());
  return times[50];
}

// The screen as a binary PPM, for looking at what was measured.
void WriteScreen(const FakeGraphicsOutput& screen, const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  fprintf(file, "P6\n%u %u\n255\n", screen.Width(), screen.Height());
  for (const auto& p : screen.Frame()) {
    const unsigned char rgb[3] = {p.Red, p.Green, p.Blue};
    fwrite(rgb, 1, 3, file);
  }
  fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--screens") == 0) shots = argv[i + 1];
  }
  const double blend = BlendSeconds();
  WholeSetup setup;
  setup.Start();
  // The clock, the readings and the animated icons change by themselves; the budgets for an
  // idle screen and a pointer move count what is sent anywhere else.
  ScreenAudit audit(setup, {"pointer_move", "idle"});
  const auto shot = [&](const char* name) {
    return WholeStep::Call([&setup, &shots, name] {
      if (!shots.empty()) WriteScreen(setup.Screen(), shots + "/" + name + ".ppm");
    });
  };
  const auto repaintAll = WholeStep::Call(
      [] {
        CDirtyRegionManager::Instance()->InvalidateRect({0, 0, 1024, 768});
      },
      "full_repaint");
  std::vector<WholeStep> script = {
      WholeStep::Wait(2'000'000, "settle"),
      shot("entry"),
      WholeStep::Scan(kScanDown, "focus_move"),
      WholeStep::Wait(2'000'000),
      shot("focus_move"),
      // Between the dashboard's panels, over the background only.
      WholeStep::Move(340, 392),
      WholeStep::Wait(2'000'000),
      WholeStep::Move(346, 396, "pointer_move"),
      WholeStep::Wait(2'000'000),
      WholeStep::Wait(10'000'000, "idle"),
      WholeStep::Scan(kScanF7, "advanced_mode"),
      WholeStep::Wait(2'000'000),
      shot("advanced_mode"),
      repaintAll,
      WholeStep::Wait(2'000'000),
  };
  if (EFI_ERROR(setup.Run(std::move(script)))) {
    fprintf(stderr, "the setup session failed\n");
    return 1;
  }
  // A step ends with its own last Blt: the fan icons turn on and on, and a reading may change
  // while the step runs.
  const auto blends = [&](const char* step) {
    const WholeStepCost* cost = setup.Cost(step);
    return cost != nullptr && blend > 0 ? audit.SecondsToLastOwnBlt(*cost) / blend : -1.0;
  };
  printf("blend_seconds %.9f\n", blend);
  printf("setup_entry_blends %.3f\n", blends("entry"));
  printf("focus_move_blends %.3f\n", blends("focus_move"));
  printf("full_repaint_blends %.3f\n", blends("full_repaint"));
  const auto pixels = [](UINT64 count) { return static_cast<unsigned long long>(count); };
  printf("pointer_move_pixels %llu\n", pixels(audit.Of("pointer_move").other));
  printf("pointer_move_live_pixels %llu\n", pixels(audit.Of("pointer_move").live));
  printf("idle_pixels %llu\n", pixels(audit.Of("idle").other));
  printf("idle_live_pixels %llu\n", pixels(audit.Of("idle").live));
  UINTN peak = 0;
  for (const WholeStepCost& cost : setup.Costs()) peak = std::max(peak, cost.poolBytes);
  printf("peak_pool_mib %.3f\n", peak / kMib);
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
}
