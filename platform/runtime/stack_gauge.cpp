#include "platform/runtime/stack_gauge.h"

#include "platform/base/byte_reader.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/hob_list.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hob.h"

namespace {

// A guard page may sit at the bottom of the stack: touching it would fault.
constexpr UINT64 kLowestPageSkipped = 4096;
// Room left below the caller for the painting itself.
constexpr UINT64 kCallerMargin = 1024;
constexpr UINT64 kReportStep = 1024;
constexpr UINT64 kCheckPeriod = 10'000'000;  // in 100 ns units: a second

struct Gauge {
  StackBounds stack;
  UINT64 paintedLow = 0;
  UINT64 paintedHigh = 0;
  UINT64 atStart = 0;
  UINT64 reported = 0;
  EFI_EVENT timer = nullptr;
  bool started = false;
};
Gauge gGauge;

std::span<UINT64> PaintedWords() {
  return {reinterpret_cast<UINT64*>(static_cast<UINTN>(gGauge.paintedLow)),
          static_cast<size_t>((gGauge.paintedHigh - gGauge.paintedLow) / sizeof(UINT64))};
}

void LogUse(const char* when, const StackUse& use) {
  DebugPrint("stack: deepest use %s%llu of %llu bytes (%llu at the start)\n", when,
             static_cast<unsigned long long>(use.deepest), static_cast<unsigned long long>(use.size),
             static_cast<unsigned long long>(use.atStart));
}

void EFIAPI CheckStack(EFI_EVENT, void*) {
  const std::optional<StackUse> use = MeasureStackUse();
  if (!use || use->deepest < gGauge.reported + kReportStep) return;
  gGauge.reported = use->deepest;
  LogUse("now ", *use);
}

void StartChecks() {
  if (gGauge.timer != nullptr) return;
  if (EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CheckStack, nullptr, &gGauge.timer))) {
    gGauge.timer = nullptr;
    return;
  }
  if (EFI_ERROR(gBS->SetTimer(gGauge.timer, TimerPeriodic, kCheckPeriod))) {
    IgnoreStatus(gBS->CloseEvent(gGauge.timer));
    gGauge.timer = nullptr;
  }
}

}  // namespace

std::optional<StackBounds> FindStackInHobList(std::span<const UINT8> hobs, UINT64 pointer) {
  ByteReader reader(hobs);
  while (const auto header = reader.Peek<EFI_HOB_GENERIC_HEADER>()) {
    if (header->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) break;
    // A length below the header's own would never advance the walk.
    if (header->HobLength < sizeof(EFI_HOB_GENERIC_HEADER)) break;
    auto record = reader.Window(reader.Offset(), header->HobLength);
    if (!record || !reader.Skip(header->HobLength)) break;
    if (header->HobType != EFI_HOB_TYPE_MEMORY_ALLOCATION) continue;
    const auto allocation = record->Peek<EFI_HOB_MEMORY_ALLOCATION>();
    if (!allocation || !(allocation->AllocDescriptor.Name == EFI_HOB_MEMORY_ALLOC_STACK_GUID)) continue;
    const UINT64 base = allocation->AllocDescriptor.MemoryBaseAddress;
    const UINT64 length = allocation->AllocDescriptor.MemoryLength;
    if (pointer >= base && pointer - base < length) return StackBounds{base, base + length};
  }
  return std::nullopt;
}

void PaintStackWords(std::span<UINT64> words) {
  // Volatile, so that the loop stays a loop: a call to a library fill would itself use the
  // stack being painted.
  volatile UINT64* word = words.data();
  for (size_t i = 0; i < words.size(); ++i) word[i] = kStackPaint;
}

std::optional<UINTN> FirstTouchedByte(std::span<const UINT64> words) {
  const volatile UINT64* word = words.data();
  for (size_t i = 0; i < words.size(); ++i) {
    const UINT64 changed = word[i] ^ kStackPaint;
    // Little-endian: the word's lowest address is its lowest byte.
    if (changed != 0) return i * sizeof(UINT64) + static_cast<UINTN>(__builtin_ctzll(changed)) / 8;
  }
  return std::nullopt;
}

bool StartStackGauge() {
  if (gGauge.started) {
    StartChecks();
    return true;
  }
  volatile UINT8 here = 0;
  const UINT64 pointer = reinterpret_cast<UINTN>(&here);
  const std::optional<std::span<const UINT8>> hobs = FirmwareHobList();
  const std::optional<StackBounds> stack = hobs ? FindStackInHobList(*hobs, pointer) : std::nullopt;
  if (!stack || pointer - stack->base < kLowestPageSkipped + kCallerMargin + sizeof(UINT64)) {
    DebugPrint("stack: no gauge, %s\n", hobs ? "no stack block holds the stack pointer" : "no hand-off list");
    return false;
  }
  gGauge.stack = *stack;
  gGauge.paintedLow = stack->base + kLowestPageSkipped;
  gGauge.paintedHigh = (pointer - kCallerMargin) & ~UINT64{sizeof(UINT64) - 1};
  gGauge.atStart = stack->top - pointer;
  PaintStackWords(PaintedWords());
  gGauge.started = true;
  DebugPrint("stack: gauge on 0x%llx-0x%llx, %llu bytes painted\n", static_cast<unsigned long long>(stack->base),
             static_cast<unsigned long long>(stack->top),
             static_cast<unsigned long long>(gGauge.paintedHigh - gGauge.paintedLow));
  StartChecks();
  return true;
}

std::optional<StackUse> MeasureStackUse() {
  if (!gGauge.started) return std::nullopt;
  const std::optional<UINTN> touched = FirstTouchedByte(PaintedWords());
  const UINT64 deepest = touched ? gGauge.paintedLow + *touched : gGauge.paintedHigh;
  return StackUse{gGauge.stack.top - deepest, gGauge.atStart, gGauge.stack.top - gGauge.stack.base};
}

void ReportStackUse() {
  if (const std::optional<StackUse> use = MeasureStackUse()) LogUse("", *use);
}

void StopStackGauge() {
  if (gGauge.timer != nullptr) {
    IgnoreStatus(gBS->CloseEvent(gGauge.timer));
    gGauge.timer = nullptr;
  }
  ReportStackUse();
}
