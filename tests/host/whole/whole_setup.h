#pragma once
// The whole graphical setup on the host: the board's drivers and forms, the driver's entry
// and the front end over the fake firmware with a screen and a mouse. A script of keys and
// pointer actions is fed to the main loop one step at a time, each when the loop has nothing
// left to do, and for each step the fixture records what it cost: wall time to its last Blt,
// Blt calls and pixels, and the pool in use.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/fake/fake_firmware.h"
#include "tests/fake/graphics_output.h"
#include "tests/fake/pointer_device.h"
#include "toolkit/runtime/ui_system.h"

struct WholeStep {
  enum Kind { kKey, kMove, kPress, kRelease, kWait, kCall };
  Kind kind = kKey;
  CHAR16 character = 0;
  UINT16 scanCode = 0;
  UINT32 x = 0, y = 0;
  UINT32 button = 0;
  UINT64 waitMicroseconds = 0;
  std::function<void()> call;
  std::string name;

  static WholeStep Key(CHAR16 character, UINT16 scanCode = 0, std::string name = {});
  static WholeStep Scan(UINT16 scanCode, std::string name = {}) { return Key(0, scanCode, std::move(name)); }
  static WholeStep Move(UINT32 x, UINT32 y, std::string name = {});
  static WholeStep Press(UINT32 button, std::string name = {});
  static WholeStep Release(std::string name = {});
  // Lets that much fake time pass with no input (timers, animations, the clock).
  static WholeStep Wait(UINT64 microseconds, std::string name = {});
  // Runs test code between two steps, while the loop waits.
  static WholeStep Call(std::function<void()> call, std::string name = {});
};

// What one step cost, from feeding it until the loop had settled before the next.
struct WholeStepCost {
  std::string name;
  double secondsToLastBlt = 0;
  UINT64 bltCalls = 0;
  UINT64 pixelsSent = 0;
  UINTN poolBytes = 0;
};

// While anything animates, the main loop does not wait, and the fake clock moves only in
// waits: each animated pass is one frame of fake time instead.
class WholeFrameClock final : public CPhaseHook {
 public:
  static constexpr UINT64 kFrameMicroseconds = 16'667;
  explicit WholeFrameClock(FakeFirmware& firmware) : firmware_(firmware) {}
  void OnPhase(UINT32, UINT32) override;
  bool InFrame() const { return inFrame_; }

 private:
  FakeFirmware& firmware_;
  bool inFrame_ = false;
};

class WholeSetup {
 public:
  WholeSetup();
  ~WholeSetup();
  WholeSetup(const WholeSetup&) = delete;
  WholeSetup& operator=(const WholeSetup&) = delete;

  // Installs what the board installs before the setup driver starts, then runs the driver's
  // entry over its own strings and the board's setup data and fonts. Fails the test when a
  // part does not start. `beforeEntry` runs just before the driver's entry (to take a
  // protocol away, or to arm a failure); with `entry` the entry's status goes there instead
  // of being required to succeed.
  void Start(const std::function<void()>& beforeEntry = {}, EFI_STATUS* entry = nullptr);
  // Enters the graphical setup as the power-on flow does on DEL and feeds it `script`; after
  // the last step the session is closed and this returns. Costs are kept per step; the entry
  // itself is recorded under "entry".
  EFI_STATUS Run(std::vector<WholeStep> script);
  const std::vector<WholeStepCost>& Costs() const { return costs_; }
  // Steps of the last script that were fed before its session ended.
  size_t Fed() const { return fed_; }
  const WholeStepCost* Cost(const std::string& name) const;

  // Ends the session at the next step, whatever is open, when a step stays unanswered this
  // long in fake time (a random run may leave a prompt open).
  void SetStepGap(UINT64 microseconds) { gap_ = microseconds; }
  // A long run reads no costs and leaves their record out: it sums the whole pool at every step.
  void KeepCosts(bool keep) { keepCosts_ = keep; }
  // Called at every step, once the loop has settled and before the step is fed.
  void WatchSteps(std::function<void()> watch) { watch_ = std::move(watch); }

  FakeFirmware& Firmware() { return firmware_; }
  FakeGraphicsOutput& Screen() { return screen_; }
  FakePointerDevice& Pointer() { return pointer_; }

 private:
  void Feed(size_t index);
  void Close();
  void Settle();

  FakeFirmware firmware_;
  FakeGraphicsOutput screen_;
  FakePointerDevice pointer_;
  WholeFrameClock frames_{firmware_};
  std::vector<WholeStep> script_;
  std::vector<WholeStepCost> costs_;
  std::chrono::steady_clock::time_point stepStart_;
  std::chrono::steady_clock::time_point lastBlt_;
  UINT64 bltCallsAtStart_ = 0;
  UINT64 pixelsAtStart_ = 0;
  UINT64 gap_ = 50'000;
  int postponed_ = 0;
  size_t fed_ = 0;
  // Feeds left over from a session that ended early are dropped.
  UINT64 generation_ = 0;
  int closingRounds_ = 0;
  bool started_ = false;
  bool keepCosts_ = true;
  std::function<void()> watch_;
};
