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

#include "tests/bench/bench_rows.h"
#include "tests/bench/screen_audit.h"
#include "tests/host/whole/whole_setup.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/gfx/canvas.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanF7 = 0x11;
constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanF10 = 0x14;
constexpr UINT16 kScanEsc = 0x17;
constexpr CHAR16 kEnter = u'\r';
constexpr double kMib = 1024.0 * 1024.0;
// The bench's forms, as tests/bench/bench_forms.py writes them.
struct BenchForm {
  const char* title;
  int rows;
};
constexpr BenchForm kForms[] = {{"Sixty Rows", 60}, {"A Hundred Rows", 100}, {"A Thousand Rows", 1000}};
constexpr int kOpens = 3;
// Each round changes the page twice and opens two dialogs: 200 of them.
constexpr int kRounds = 50;
constexpr int kWarmRounds = 5;

// Advanced Mode's tabs, which Right goes round, and how many times its whole screen is drawn:
// a single repaint's time is at the mercy of whatever else the machine does.
constexpr int kAdvancedTabs = 8;
constexpr int kRepaints = 7;

std::string RepaintStep(int time) { return "full_repaint_" + std::to_string(time); }

std::string OpenStep(int rows, int time) { return "open_" + std::to_string(rows) + "_" + std::to_string(time); }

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

// The steps from the dashboard to the first row of the bench's form set (Advanced Mode, the
// "Advanced" tab, the link to the form set, which the tab lists with other drivers' pages).
void AppendToBenchMenu(std::vector<WholeStep>& script, WholeSetup& setup) {
  script.push_back(WholeStep::Wait(2'000'000));
  script.push_back(WholeStep::Scan(kScanF7));
  script.push_back(WholeStep::Wait(2'000'000));
  script.push_back(WholeStep::Scan(kScanRight));
  script.push_back(WholeStep::Scan(kScanRight));
  script.push_back(WholeStep::Wait(1'000'000));
  AppendReach(script, setup, "Bench Rows", kScanDown, 40);
  script.push_back(WholeStep::Key(kEnter));
  script.push_back(WholeStep::Wait(2'000'000));
  // The page opens on its back row.
  AppendReach(script, setup, kForms[0].title, kScanDown, 5);
}

// Each form opened kOpens times from the bench's menu, as steps "open_<rows>_<time>": the
// first opening builds the form's page, the later ones show it again.
void AppendOpens(std::vector<WholeStep>& script, WholeSetup& setup, const WholeStep& shotAfter) {
  for (int time = 0; time < kOpens; ++time) {
    for (int form = 0; form < 3; ++form) {
      AppendReach(script, setup, kForms[form].title, form == 0 ? kScanUp : kScanDown, 5);
      script.push_back(WholeStep::Key(kEnter, 0, OpenStep(kForms[form].rows, time)));
      script.push_back(WholeStep::Wait(1'000'000));
      if (time == 0 && form == 0) script.push_back(shotAfter);
      script.push_back(WholeStep::Scan(kScanEsc));
      script.push_back(WholeStep::Wait(1'000'000));
    }
  }
}

// One round of two page changes and two dialogs: the 60-row form opened, the list of a one-of
// on it, the save dialog, and back to the menu.
void AppendRound(std::vector<WholeStep>& script, WholeSetup& setup) {
  AppendReach(script, setup, kForms[0].title, kScanUp, 5);
  script.push_back(WholeStep::Key(kEnter));
  script.push_back(WholeStep::Wait(500'000));
  AppendReach(script, setup, "Choice 0", kScanDown, 3);
  for (const UINT16 scanCode : {UINT16{0}, kScanF10}) {
    script.push_back(WholeStep::Key(scanCode == 0 ? kEnter : 0, scanCode));
    script.push_back(WholeStep::Wait(500'000));
    script.push_back(WholeStep::Scan(kScanEsc));
    script.push_back(WholeStep::Wait(500'000));
  }
  script.push_back(WholeStep::Scan(kScanEsc));
  script.push_back(WholeStep::Wait(500'000));
}

// The long forms and the rounds of page changes and dialogs, in a setup of their own: the
// bench's form set is read at entry, which the entry's own figure must not pay for.
int RowsBench(double blend, const std::string& shots) {
  WholeSetup setup;
  if (EFI_ERROR(InstallBenchRows())) {
    fprintf(stderr, "the bench's form set could not be installed\n");
    return 1;
  }
  setup.Start();
  ScreenAudit audit(setup, {});
  std::vector<WholeStep> script;
  AppendToBenchMenu(script, setup);
  AppendOpens(script, setup, WholeStep::Call([&setup, &shots] {
                if (!shots.empty()) WriteScreen(setup.Screen(), shots + "/rows_60.ppm");
              }));
  // What is filled once is filled by the first rounds, and the glyph cache, which keeps every
  // glyph drawn, by an hour in which the clocks show every digit they will show.
  for (int i = 0; i < kWarmRounds; ++i) AppendRound(script, setup);
  script.push_back(WholeStep::Wait(3'600'000'000));
  AppendRound(script, setup);
  HeldBytes before, after;
  script.push_back(WholeStep::Call([&] { before = HeldNow(setup); }));
  for (int i = 0; i < kRounds; ++i) AppendRound(script, setup);
  script.push_back(WholeStep::Call([&] { after = HeldNow(setup); }));
  if (EFI_ERROR(setup.Run(std::move(script)))) {
    fprintf(stderr, "the setup session failed\n");
    return 1;
  }
  const auto blends = [&](int rows, int time) {
    const WholeStepCost* cost = setup.Cost(OpenStep(rows, time));
    return cost != nullptr && blend > 0 ? audit.SecondsToLastOwnBlt(*cost) / blend : -1.0;
  };
  // The first opening is what a user waits for; the middle of the later ones is printed beside.
  const auto again = [&](int rows) {
    std::vector<double> figures;
    for (int time = 1; time < kOpens; ++time) figures.push_back(blends(rows, time));
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
  };
  printf("blend_seconds %.9f\n", blend);
  printf("page_open_blends %.3f\n", blends(60, 0));
  printf("rows_100_open_blends %.3f\n", blends(100, 0));
  printf("rows_1000_open_blends %.3f\n", blends(1000, 0));
  printf("rows_1000_over_100 %.3f\n", blends(1000, 0) / blends(100, 0));
  printf("page_open_again_blends %.3f\n", again(60));
  printf("rows_1000_over_100_again %.3f\n", again(1000) / again(100));
  const auto growth = [](UINT64 from, UINT64 to) { return static_cast<long long>(to) - static_cast<long long>(from); };
  printf("pool_growth_bytes %lld\n", growth(before.pool, after.pool));
  printf("heap_growth_bytes %lld\n", growth(before.heap, after.heap));
  printf("heap_in_use_mib %.3f\n", after.heap / kMib);
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  bool rows = false;
  for (int i = 1; i < argc; ++i) {
    if (i + 1 < argc && strcmp(argv[i], "--screens") == 0) shots = argv[i + 1];
    if (strcmp(argv[i], "--rows") == 0) rows = true;
  }
  const double blend = BlendSeconds();
  if (rows) return RowsBench(blend, shots);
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
  const auto repaintAll = [](int time) {
    return WholeStep::Call(
        [] {
          CDirtyRegionManager::Instance()->InvalidateRect({0, 0, 1024, 768});
        },
        RepaintStep(time));
  };
  std::vector<WholeStep> script = {
      WholeStep::Call([] {
        if (getenv("ENTRY_ONLY")) _exit(0);
      }),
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
  };
  // Every tab's page once, and back to the first; then the whole screen again and again, each
  // time after an idle pass, as a user would see it.
  for (int tab = 0; tab < kAdvancedTabs; ++tab) {
    script.push_back(WholeStep::Scan(kScanRight));
    script.push_back(WholeStep::Wait(1'000'000));
  }
  for (int time = 0; time < kRepaints; ++time) {
    script.push_back(repaintAll(time));
    script.push_back(WholeStep::Wait(2'000'000));
  }
  script.push_back(shot("full_repaint"));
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
  std::vector<double> repaints;
  for (int time = 0; time < kRepaints; ++time) repaints.push_back(blends(RepaintStep(time).c_str()));
  std::sort(repaints.begin(), repaints.end());
  printf("full_repaint_blends %.3f\n", repaints[kRepaints / 2]);
  printf("full_repaint_slowest_blends %.3f\n", repaints.back());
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
