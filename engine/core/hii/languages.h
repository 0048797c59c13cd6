#pragma once
// The engine's language list: one entry per language the platform offers, built at power-on
// from "PlatformLangCodes". Every operation on all languages walks it in order.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

struct LANGUAGE_ENTRY {
  CHAR8* Code;
  CHAR16* WideCode;
  CHAR16* Name;
  EFI_STRING_ID NameStringId;  // 0 until a language question first lists the name
};

extern LANGUAGE_ENTRY* gLanguageList;
extern UINTN gLanguageCount;

void LoadPlatformLanguages();
