#pragma once
// What choosing a text-browser submenu control does when the control stands for an item of
// one of the engine's run-time lists: boot the entry, run the exit item, tell the driver,
// select a legacy group, refresh a drive's security state, walk driver health, or launch a
// firmware file or an application.

#include "engine/forms/tables/records.h"
#include "engine/forms/values/special_controls.h"
#include "platform/uefi/types.h"

// TRUE when something was launched, saved or run that ends the control's own handling; FALSE
// for a control that is no list item and for the list kinds that only update state.
BOOLEAN RunSubmenuSpecialAction(CONTROL_RECORD* control);

// Tries each non-empty path of the record's text ('|' between them) on every file system until
// one starts; TRUE when one did. `tried` says whether any path was attempted.
BOOLEAN LaunchEachRecordPath(const SPECIAL_GUID_RECORD& record, BOOLEAN* tried);

// The list kinds whose item only updates engine state: the driver is told of the item, the
// legacy group is selected (its device count cached), the drive's security state or the driver
// health list is refreshed, or the controller's health action runs. Other kinds: nothing.
void UpdateListItemState(CONTROL_RECORD* control, const SPECIAL_GUID_RECORD& record, UINT16 index);
