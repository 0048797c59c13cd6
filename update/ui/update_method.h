#pragma once
// The page the updater opens with: update from a storage device or over the internet. Each
// way is chosen by its first press and taken by a second press of it, or by Next.

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

enum class UpdateMethod : UINT8 { None = 0, Storage = 1, Internet = 2 };

PAGE_NODE* BuildUpdateMethodPage();
// Builds the page (again) and shows it with the storage way focused.
void ShowUpdateMethodPage();
// Frees the page and forgets the choice.
void CloseUpdateMethodPage();
UpdateMethod UpdateMethodChoice();

void OnUpdateViaStorage(PAGE_ITEM* item);
void OnUpdateViaInternet(PAGE_ITEM* item);
void OnUpdateMethodNext(PAGE_ITEM* item);
