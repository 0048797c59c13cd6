#pragma once
// Tests whose flow loads the platform's languages free the list that the engine built.

#include "engine/core/hii/languages.h"
#include "engine/core/util/memory.h"

// Frees every entry's texts and the list itself, and leaves the engine with no languages.
inline void FreeLoadedLanguages() {
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    IgnoreStatus(FreePoolAndClear(&gLanguageList[i].Code));
    IgnoreStatus(FreePoolAndClear(&gLanguageList[i].WideCode));
    IgnoreStatus(FreePoolAndClear(&gLanguageList[i].Name));
  }
  IgnoreStatus(FreePoolAndClear(&gLanguageList));
  gLanguageCount = 0;
}
