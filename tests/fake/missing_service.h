#pragma once
// Slots of the service tables that the fake does not serve. Calling one fails the test with
// the slot's name, so a test never silently depends on behaviour that nobody modelled.

#include <gtest/gtest.h>

#include "platform/uefi/types.h"

template <size_t N>
struct SlotName {
  constexpr SlotName(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) value[i] = text[i];
  }
  char value[N];
};

template <SlotName Name, typename Function>
struct MissingService;

template <SlotName Name, typename... Arguments>
struct MissingService<Name, EFI_STATUS(EFIAPI*)(Arguments...)> {
  static EFI_STATUS EFIAPI Call(Arguments...) {
    ADD_FAILURE() << "the fake firmware does not provide " << Name.value;
    return EFI_UNSUPPORTED;
  }
};

#define FAKE_MISSING_SLOT(table, slot) (table).slot = MissingService<#slot, decltype((table).slot)>::Call
