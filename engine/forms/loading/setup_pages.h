#pragma once
// The setup data's pre-parsed pages: used as they are for a form set whose forms are the ones
// they were built from, so that the platform's own forms need no parsing at start-up.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// The setup data's pages and controls, captured before the run-time tables replace them.
struct SetupDataPages {
  const OFFSET_LIST* List = nullptr;
  UINTN ListSize = 0;
  const UINT8* Base = nullptr;
  UINTN BaseSize = 0;
  const UINT8* Controls = nullptr;
  UINTN ControlsSize = 0;

  static SetupDataPages Capture();
  UINT32 Count() const;
  const PAGE_RECORD* Page(UINT32 index) const;
  // The control at an offset of the setup data's control area, with its defaults inside it.
  const CONTROL_RECORD* Control(UINT32 offset) const;
};

// The platform's tabs that get a link on the root page when their page comes from the setup
// data: {form set, form id, handle (0: any)}.
struct ROOT_LINK_ROW {
  EFI_GUID FormSetGuid;
  UINT16 FormId;
  UINT8 Reserved[6];
  UINT64 Handle;
};
static_assert(sizeof(ROOT_LINK_ROW) == 32);

// Writes the top-level REFs, then copies every setup-data page whose form set is present and
// unchanged into the parse tables (with its controls bound to the form set's package and
// handle) and links the platform's tabs from the root page. A form set whose forms changed is
// parsed from its IFR instead. The parse tables must be started, with the setup data's
// variables and page ids appended, and the root page not yet made.
EFI_STATUS CopySetupDataPages(const SetupDataPages& setup, FORM_SET_ENTRY* setupEntry);
