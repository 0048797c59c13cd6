#pragma once
// The shape of the hook table. The table itself lists handlers of every layer, so the driver
// defines it (driver/hook_table.cpp); the engine only reads it.
//
// Layout: groups one after another, each a Group entry (the hook's id and the name of its
// dispatcher) followed by its handlers in the order in which they run; after the last group a
// Group entry with kHookTableEnd and DoNothing as dispatcher, then one End entry.

#include <span>

#include "engine/core/hooks/hook_ids.h"
#include "engine/core/keys/key_records.h"
#include "platform/uefi/types.h"

// The colour bytes of the text controls' scheme, each output optional.
struct CONTROL_COLOR_OUTPUTS {
  UINT8* Output[15];
};

// The argument forms of handlers. Most hooks are notifications; four compute a result.
using PlainHookHandler = void (*)();
using ObjectHookHandler = UINT64 (*)(void* object);
using ArgsHookHandler = void (*)(void* context, UINT64 value);
using PasswordCheckHookHandler = BOOLEAN (*)();
using KeyMapHookHandler = ACTION_CODE (*)(KEY_CODE_DATA* key);
using PointerMapHookHandler = ACTION_CODE (*)(POINTER_ACTION* pointer);
using ColorsHookHandler = EFI_STATUS (*)(const CONTROL_COLOR_OUTPUTS& outputs);

enum class HookForm : UINT8 { Plain, Object, Args, PasswordCheck, KeyMap, PointerMap, Colors };

struct HookHandler {
  HookForm form;
  union {
    PlainHookHandler plain;
    ObjectHookHandler object;
    ArgsHookHandler args;
    PasswordCheckHookHandler passwordCheck;
    KeyMapHookHandler keyMap;
    PointerMapHookHandler pointerMap;
    ColorsHookHandler colors;
  };

  constexpr HookHandler(PlainHookHandler f) : form(HookForm::Plain), plain(f) {}
  constexpr HookHandler(ObjectHookHandler f) : form(HookForm::Object), object(f) {}
  constexpr HookHandler(ArgsHookHandler f) : form(HookForm::Args), args(f) {}
  constexpr HookHandler(PasswordCheckHookHandler f) : form(HookForm::PasswordCheck), passwordCheck(f) {}
  constexpr HookHandler(KeyMapHookHandler f) : form(HookForm::KeyMap), keyMap(f) {}
  constexpr HookHandler(PointerMapHookHandler f) : form(HookForm::PointerMap), pointerMap(f) {}
  constexpr HookHandler(ColorsHookHandler f) : form(HookForm::Colors), colors(f) {}
};

struct HookTableEntry {
  enum class Kind : UINT8 { Group, Handler, End };

  Kind kind;
  UINT32 id;               // Group entries
  const char* dispatcher;  // Group entries: recorded for reference, never called
  HookHandler handler;     // Handler entries

  static constexpr HookTableEntry Group(UINT32 hookId, const char* dispatcherName) {
    return {Kind::Group, hookId, dispatcherName, HookHandler{PlainHookHandler{nullptr}}};
  }
  static constexpr HookTableEntry Handler(HookHandler handler) { return {Kind::Handler, 0, nullptr, handler}; }
  static constexpr HookTableEntry End() { return {Kind::End, 0, nullptr, HookHandler{PlainHookHandler{nullptr}}}; }
};

// Defined by the driver.
extern const std::span<const HookTableEntry> gHookTable;
