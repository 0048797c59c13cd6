#pragma once
// Node ids of the easy-mode dashboard: each names a node and its attribute set.

#include "platform/uefi/types.h"

namespace easy_node {
inline constexpr UINT32 Root = 47104;
inline constexpr UINT32 Background = 47105;
inline constexpr UINT32 TitleMark = 47106;
inline constexpr UINT32 BoardLine = 47107;
// The live marks of the top bar: the readings' pulse and the sensors' trace.
inline constexpr UINT32 LivePulse = 47110;
inline constexpr UINT32 LiveTrace = 47111;
inline constexpr UINT32 Clock = 47114;
inline constexpr UINT32 Language = 47122;
// Information.
inline constexpr UINT32 InfoTitle = 47130;
inline constexpr UINT32 ProcessorLine = 47131;
inline constexpr UINT32 SpeedLine = 47132;
inline constexpr UINT32 MemoryLine = 47133;
inline constexpr UINT32 CpuTemperatureLabel = 47134;
inline constexpr UINT32 CpuTemperatureValue = 47140;
inline constexpr UINT32 CpuTemperatureGraph = 47139;
inline constexpr UINT32 Readings = 47137;  // the block of the rotating readings
inline constexpr UINT32 ReadingLabel = 47135;
inline constexpr UINT32 ReadingValue = 47136;
// DRAM and SATA.
inline constexpr UINT32 DramTitle = 47145;
inline constexpr UINT32 DramSlots = 47146;
inline constexpr UINT32 DramSlot = 47147;
inline constexpr UINT32 SataTitle = 47164;
inline constexpr UINT32 SataList = 47165;
inline constexpr UINT32 SataLine = 47166;
// Fans.
inline constexpr UINT32 FanTitle = 47178;
inline constexpr UINT32 FanRows = 47180;
inline constexpr UINT32 FanRow = 47181;
inline constexpr UINT32 FanIcon = 47182;
inline constexpr UINT32 FanName = 47183;
inline constexpr UINT32 FanSpeed = 47184;
inline constexpr UINT32 FanChartTitle = 47185;
inline constexpr UINT32 FanChart = 47187;
inline constexpr UINT32 FanPageButton = 47188;
// The tuning-mode selector and the memory profile.
inline constexpr UINT32 Selector = 47192;
inline constexpr UINT32 SelectorTitle = 47193;
inline constexpr UINT32 SelectorText = 47194;
inline constexpr UINT32 SelectorPrevious = 47196;
inline constexpr UINT32 SelectorMode = 47209;
inline constexpr UINT32 SelectorNext = 47197;
inline constexpr UINT32 SelectorDial = 47199;
inline constexpr UINT32 SelectorMark = 47195;
// The captions of the selector's scale, over the arrows that step towards their ends.
inline constexpr UINT32 SelectorQuiet = 47200;
inline constexpr UINT32 SelectorPerformance = 47201;
inline constexpr UINT32 SelectorEnergySaving = 47202;
inline constexpr UINT32 ProfileTitle = 47161;
inline constexpr UINT32 ProfileSelector = 47162;
inline constexpr UINT32 ProfileText = 47163;
// Boot priority.
inline constexpr UINT32 BootPanel = 47212;
inline constexpr UINT32 BootTitle = 47213;
inline constexpr UINT32 BootHint = 47214;
inline constexpr UINT32 BootSwitchAll = 47215;
inline constexpr UINT32 BootRule = 47217;  // under the title, as wide as the list
inline constexpr UINT32 BootList = 47216;
inline constexpr UINT32 BootFloppy = 47229;
inline constexpr UINT32 BootHardDisk = 47230;
inline constexpr UINT32 BootOptical = 47231;
inline constexpr UINT32 BootUsb = 47233;
// The bottom bar.
inline constexpr UINT32 BootMenu = 47219;
inline constexpr UINT32 Defaults = 47220;
inline constexpr UINT32 SaveExit = 47221;
inline constexpr UINT32 AdvancedMode = 47222;
inline constexpr UINT32 Faq = 47223;
}  // namespace easy_node
