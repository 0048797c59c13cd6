/*
 * Numbers the nodes that the table in fan_page_layout.cpp styles: the constants are the keys of
 * its rows, so a new value must differ from the others here.
 */
#pragma once
// Node ids of the fan tuning page: each names a node and its attribute set.

#include "platform/uefi/types.h"

namespace fan_node {
inline constexpr UINT32 Root = 43008;
inline constexpr UINT32 Shade = 43009;
inline constexpr UINT32 Panel = 43010;
inline constexpr UINT32 ChartGround = 43011;
inline constexpr UINT32 ChartGroundGreyed = 43012;
inline constexpr UINT32 Title = 43083;
inline constexpr UINT32 Description = 43084;
inline constexpr UINT32 SidePanel = 43013;
inline constexpr UINT32 OptimizeAll = 43015;
inline constexpr UINT32 SideSeparator = 43016;
inline constexpr UINT32 Divider = 43018;
inline constexpr UINT32 Tabs = 43014;
// The tabs share one style through this id, so the id alone does not tell which fan a tab belongs
// to.
inline constexpr UINT32 Tab = 43017;  // every fan's tab
inline constexpr UINT32 TypeRow = 43019;
inline constexpr UINT32 TypeSwitch = 43020;
inline constexpr UINT32 ChartHost = 43021;
inline constexpr UINT32 Controls = 43022;
inline constexpr UINT32 Profiles = 43023;
inline constexpr UINT32 ProfileScale = 43024;
inline constexpr UINT32 Standard = 43025;
inline constexpr UINT32 Silent = 43026;
inline constexpr UINT32 Turbo = 43027;
inline constexpr UINT32 FullSpeed = 43028;
inline constexpr UINT32 Manual = 43029;
inline constexpr UINT32 FanOffBox = 43030;
inline constexpr UINT32 FanOffLabel = 43031;
inline constexpr UINT32 Actions = 43032;
inline constexpr UINT32 Undo = 43033;
inline constexpr UINT32 Apply = 43080;
inline constexpr UINT32 Exit = 43082;
inline constexpr UINT32 Chart = 0xE000;       // every fan's chart
// The layout adds 0 to 4 to this, one id for each point of the curve, so the four values after it
// are taken.
inline constexpr UINT32 FirstPoint = 0xE001;  // to 0xE005
}  // namespace fan_node
