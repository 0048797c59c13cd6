#pragma once
// Which control class the text browser makes for each control type, and which of the
// application's callbacks it reports to.

#include "engine/forms/textui/object_model.h"

struct CONTROL_CLASS_MAP_ENTRY {
  UINT16 Type;
  CONTROL* (*Create)();
  ObjectCallback Callback;
  // The record the callback receives, shared by every control of the row.
  CALLBACK_DATA* Record;
};

// Ended by a row of type 0.
extern const CONTROL_CLASS_MAP_ENTRY gControlClassMap[];
