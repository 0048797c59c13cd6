#pragma once
// The My Favorites page (F3, or the "MyFavorite(F3)" button of Advanced Mode): the map of the
// setup pages on the left, where Enter adds a setting, and the favourites on the right, where
// Delete removes one and F4 or a double click goes to it. Also the rows of the Advanced Mode
// favourites tab.

#include "frontend/model/page_node.h"

PAGE_NODE* BuildFavoritesPage();
// The page while it exists.
PAGE_NODE* FavoritesPageRoot();
// The button's handler: without a pointer event it opens the page.
void OpenFavoritesPage(PAGE_ITEM* item, void* pointerEvent);
// The F3 hot key: opens the page from Advanced Mode only.
void OnF3Key();
void InstallFavoritesHotKey();
// Setup entry: the favourites and the page built over the engine's tables.
void LoadFavorites();

// Handlers of the page's entries and buttons.
void FavItemActivated(PAGE_ITEM* item, void* value);
void GoToFavoriteItem(PAGE_ITEM* item, void* value);
void AddFavorite(PAGE_ITEM* item);
void DeleteAllFavorites(PAGE_ITEM* item);
void RecoverDefaultFavorites(PAGE_ITEM* item);
void ToggleFavTreeExpansion(PAGE_ITEM* item);
void PageFavTreeUp(PAGE_ITEM* item);
void PageFavTreeDown(PAGE_ITEM* item);

// The favourites tab: one control row per favourite whose control exists, under the tab's
// control list; Refresh builds them again when the list changed since, each row then styled
// by the Advanced Mode's own rule, and answers whether it did.
using FavoriteRowStyler = void (*)(PAGE_NODE* row, UINT16 formId);
void AppendFavoriteRows(PAGE_NODE* list);
bool RefreshFavoriteRows(PAGE_NODE* list, FavoriteRowStyler restyle);
void ReleaseFavoritesPage();
