#pragma once
// Node ids of the My Favorites page: each names a node and its attribute set.

#include "platform/uefi/types.h"

namespace fav_node {
inline constexpr UINT32 Root = 38912;
// Pictures of the page's rows, without a look of their own.
inline constexpr UINT32 Picture1 = 38913;
inline constexpr UINT32 Picture2 = 38914;
inline constexpr UINT32 Picture3 = 38915;
inline constexpr UINT32 Picture4 = 38944;
inline constexpr UINT32 TreeTitle = 38916;
inline constexpr UINT32 ListTitle = 38917;
// The setup pages: a button for each in a list in a frame.
inline constexpr UINT32 PageFrame = 38918;
inline constexpr UINT32 PageList = 38919;
inline constexpr UINT32 PageButton = 38920;
// The map of the chosen page: one tree page for each page shown, its entries and buttons.
inline constexpr UINT32 TreeArea = 38921;
inline constexpr UINT32 TreePage = 38922;
inline constexpr UINT32 BranchEntry = 38942;  // a submenu's entry
inline constexpr UINT32 TreeEntry = 38943;
inline constexpr UINT32 TreeButtons = 38926;
inline constexpr UINT32 TreeUp = 38928;
inline constexpr UINT32 TreeDown = 38929;
inline constexpr UINT32 Toggle = 38930;  // expands or collapses every branch
inline constexpr UINT32 ToggleLabel = 38931;
// The favourites.
inline constexpr UINT32 ListFrame = 38923;
inline constexpr UINT32 List = 38924;
inline constexpr UINT32 ListEntry = 38925;
inline constexpr UINT32 Container = 38927;
inline constexpr UINT32 ListButtons = 38937;
inline constexpr UINT32 Recover = 38939;
inline constexpr UINT32 DeleteAll = 38940;
inline constexpr UINT32 Exit = 38941;
inline constexpr UINT32 Help = 38938;
}  // namespace fav_node
