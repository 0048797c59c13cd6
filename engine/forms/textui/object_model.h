#pragma once
// The engine's text-mode objects: message boxes, entry popups, lists and text blocks drawn into
// the text screen buffer. Each is driven by a modal loop that reads one ACTION_EVENT at a time,
// offers it to the object, redraws the object and flushes the screen. An object reports its
// result to its owner through one callback (container, object, cookie).

#include <new>

#include "engine/core/keys/key_records.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// The HII handle of a record whose strings are the engine's own.
inline constexpr UINT64 kEngineStrings = ~UINT64{0};

class OBJECT;
using ObjectCallback = void (*)(OBJECT* container, OBJECT* object, void* cookie);

// The records that objects fill before they call their owner: a kind, the size in bytes, then
// the kind's own fields. A receiver checks the kind before it reads further.
inline constexpr UINT32 kCallbackDataEdit = 2;
inline constexpr UINT32 kCallbackDataSelection = 3;

struct CALLBACK_DATA {
  UINT32 Kind;
  UINT32 Size;
};

struct SELECTION_RESULT {
  CALLBACK_DATA Header{kCallbackDataSelection, 16};
  UINT64 Value = 0;
};
static_assert(sizeof(SELECTION_RESULT) == 16);

struct EDIT_RESULT {
  CALLBACK_DATA Header{kCallbackDataEdit, 32};
  UINT32 VariableSlot = 0;
  UINT32 StorageOffset = 0;
  UINT32 StorageWidth = 0;
  // The box's own text, valid until the box goes.
  const CHAR16* Text = nullptr;
};
static_assert(sizeof(EDIT_RESULT) == 32);

// One input for a text object: a key, the ticks of the 0.1 s timer, or a pointer action.
enum class ActionKind : UINT16 { None = 0, Key = 1, Tick = 2, Pointer = 3 };

class ACTION_EVENT {
 public:
  // A record with its tick timer; nullptr when out of memory. Without a timer the record
  // simply never reports ticks.
  static ACTION_EVENT* Create();
  ~ACTION_EVENT();
  ACTION_EVENT(const ACTION_EVENT&) = delete;
  ACTION_EVENT& operator=(const ACTION_EVENT&) = delete;

  // Leaves a pending action in place; else ticks first, then one key waited for at most
  // 50 ms. EFI_UNSUPPORTED when nothing came.
  EFI_STATUS ReadAction();
  // Forgets the action; ticks counted since stay counted.
  void ClearAction();

  // The action's engine code through the key and pointer map hooks; ActionNone for ticks.
  ACTION_CODE Code();

  ActionKind Kind = ActionKind::None;
  union {
    KEY_CODE_DATA Key;
    UINT32 Ticks;
    POINTER_ACTION Pointer;
    UINT8 Bytes[20];
  } Payload{};
  volatile UINT32 TickCounter = 0;
  EFI_EVENT Timer = nullptr;

 private:
  ACTION_EVENT() = default;
  static void EFIAPI CountTick(EFI_EVENT event, void* context);
};

// Whether the console has the keyboard that the modal loops read; without it no box could
// ever be answered, so none is shown.
bool TextKeyboardPresent();

// The action record that the text objects' modal loops share.
extern ACTION_EVENT* gCurrentActionEvent;

// Makes a current action record for the time of a modal run when none exists, and removes it
// again afterwards; a record that was there before is left alone.
class CurrentActionEventScope {
 public:
  CurrentActionEventScope();
  ~CurrentActionEventScope();
  CurrentActionEventScope(const CurrentActionEventScope&) = delete;
  CurrentActionEventScope& operator=(const CurrentActionEventScope&) = delete;
  // FALSE when no record exists (out of memory).
  bool Ready() const { return gCurrentActionEvent != nullptr; }

 private:
  bool owned_ = false;
};

class OBJECT {
 public:
  virtual ~OBJECT() = default;
  virtual EFI_STATUS Draw() { return EFI_SUCCESS; }
  // EFI_SUCCESS when consumed or ignored; EFI_UNSUPPORTED when the action belongs elsewhere.
  virtual EFI_STATUS HandleAction(ACTION_EVENT&) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS SetCallback(OBJECT* container, ObjectCallback callback, void* cookie);

  bool HasCallbackAndCookie() const { return callback_ != nullptr && cookie_ != nullptr; }

 protected:
  void ClearCallbackContainer() { container_ = nullptr; }
  // Calls the owner back with the given cookie (NULL tells it that the object was cancelled).
  void Report(void* cookie);
  void* Cookie() const { return cookie_; }

 private:
  ObjectCallback callback_ = nullptr;
  OBJECT* container_ = nullptr;
  void* cookie_ = nullptr;
};

// A new object of the class, or nullptr when out of memory.
template <typename T>
T* CreateObject() {
  return new (std::nothrow) T();
}

class CONTROL : public OBJECT {
 public:
  // Copies the control record; EFI_UNSUPPORTED (nothing copied) for a record without an
  // opcode or without the valid flag.
  virtual EFI_STATUS Initialize(const CONTROL_RECORD& record);
  virtual EFI_STATUS SetFocus(BOOLEAN) { return EFI_UNSUPPORTED; }
  virtual EFI_STATUS SetPosition(UINT16 column, UINT16 row);
  virtual EFI_STATUS SetDimensions(UINT16 width, UINT16 height);
  // A zero argument leaves that attribute as it was; the background is kept shifted (0x10).
  EFI_STATUS SetAttributes(UINT8 foreground, UINT8 background);
  virtual EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height);

  // The focus setter that the popups share.
  EFI_STATUS StoreFocus(BOOLEAN focused) {
    Focused = focused ? 1 : 0;
    return EFI_SUCCESS;
  }
  UINT8 Attribute() const { return static_cast<UINT8>(Background | Foreground); }
  const UINT8* Statement() const { return Record.OpcodeBytes(); }

  CONTROL_RECORD Record{};
  UINT16 Column = 0;
  UINT16 Row = 0;
  UINT16 Width = 0;
  UINT16 Height = 0;
  UINT8 Foreground = 0;
  UINT8 Background = 0;
  UINT8 Focused = 0;
  // Set while the control holds an unfinished edit.
  UINT8 Editing = 0;
  // The kind of text browser area that holds the control; 0 outside the browser.
  UINT32 AreaKind = 0;
};

inline constexpr UINT32 kHelpAreaKind = 2;

// The shared modal loop: until `done` says the owner has its result, draw the object, read one
// action, let the object handle it and flush the screen.
template <typename Done>
void RunModalLoop(OBJECT& object, ACTION_EVENT& action, Done done) {
  while (!done()) {
    if (action.Kind != ActionKind::None) action.ClearAction();
    IgnoreStatus(object.Draw());
    if (EFI_ERROR(action.ReadAction())) continue;
    IgnoreStatus(object.HandleAction(action));
    FlushScreenBuffer();
  }
}
