#include "engine/forms/security/secret.h"

void WipeMemory(void* bytes, UINTN size) {
  volatile UINT8* cursor = static_cast<volatile UINT8*>(bytes);
  for (UINTN i = 0; i < size; ++i) cursor[i] = 0;
}
