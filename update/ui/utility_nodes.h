#pragma once
// The row (and node) ids of the update utility's page and of its update-method page: the page
// builder gives them, the attribute table styles them.

#include "platform/uefi/types.h"

namespace utility_node {
inline constexpr UINT32 Root = 700416;
inline constexpr UINT32 Background = 700417;
inline constexpr UINT32 Brand = 700418;  // the picture that "Setup" can hide
inline constexpr UINT32 TopDivider = 700419;
inline constexpr UINT32 Title = 700420;
inline constexpr UINT32 FlashMark = 700421;
inline constexpr UINT32 FlashHeading = 700422;
inline constexpr UINT32 RunningModel = 700423;
inline constexpr UINT32 RunningVersion = 700424;
inline constexpr UINT32 RunningDate = 700425;
inline constexpr UINT32 FilePath = 700426;
inline constexpr UINT32 DriveHeading = 700427;
inline constexpr UINT32 FolderHeading = 700428;
inline constexpr UINT32 Separator = 700431;
inline constexpr UINT32 StorageGroup = 700432;
inline constexpr UINT32 StorageMark = 700433;
inline constexpr UINT32 StorageHeading = 700434;
inline constexpr UINT32 DriveFrame = 700435;
inline constexpr UINT32 FolderFrame = 700436;
inline constexpr UINT32 DriveList = 700437;
inline constexpr UINT32 FileList = 700438;
inline constexpr UINT32 FileInfo = 700439;
inline constexpr UINT32 FileMark = 700440;
inline constexpr UINT32 FileHeading = 700441;
inline constexpr UINT32 NewModel = 700442;
inline constexpr UINT32 NewVersion = 700443;
inline constexpr UINT32 NewDate = 700444;
inline constexpr UINT32 Help = 700445;
inline constexpr UINT32 HelpMark = 700446;
inline constexpr UINT32 HelpHeading = 700447;
inline constexpr UINT32 KeyHelp = 700448;
inline constexpr UINT32 ExitGroup = 700451;
inline constexpr UINT32 Exit = 700452;
}  // namespace utility_node

namespace profile_node {
inline constexpr UINT32 Root = 700416;
inline constexpr UINT32 Background = 700417;
inline constexpr UINT32 Description = 700418;
inline constexpr UINT32 Brand = 700419;  // the picture that "Setup" can hide
inline constexpr UINT32 TopDivider = 700420;
inline constexpr UINT32 FlashMark = 700421;
inline constexpr UINT32 FlashHeading = 700422;
inline constexpr UINT32 Model = 700423;
inline constexpr UINT32 Version = 700424;
inline constexpr UINT32 Date = 700425;
inline constexpr UINT32 FilePath = 700426;
inline constexpr UINT32 DriveHeading = 700427;
inline constexpr UINT32 FolderHeading = 700428;
inline constexpr UINT32 DriveFrame = 700429;
inline constexpr UINT32 FolderFrame = 700430;
inline constexpr UINT32 DriveList = 700431;
inline constexpr UINT32 FileList = 700432;
inline constexpr UINT32 Help = 700433;
inline constexpr UINT32 HelpMark = 700434;
inline constexpr UINT32 HelpHeading = 700435;
inline constexpr UINT32 KeyHelp = 700436;
inline constexpr UINT32 ExitGroup = 700437;
inline constexpr UINT32 Exit = 700438;
}  // namespace profile_node

namespace utility_node {
inline constexpr UINT32 InternetGroup = 700429;
inline constexpr UINT32 Internet = 700430;
inline constexpr UINT32 ProgressText = 700449;
inline constexpr UINT32 ProgressBar = 700450;
}  // namespace utility_node

// The page that opens the updater: update from a drive or over the internet.
namespace method_node {
inline constexpr UINT32 Root = 700453;
inline constexpr UINT32 Background = 700455;
inline constexpr UINT32 Panel = 700456;
inline constexpr UINT32 Title = 700457;
inline constexpr UINT32 Prompt = 700458;
inline constexpr UINT32 Separator = 700459;
inline constexpr UINT32 Choices = 700460;
inline constexpr UINT32 Storage = 700461;
inline constexpr UINT32 ChoiceDivider = 700462;
inline constexpr UINT32 Internet = 700463;
inline constexpr UINT32 Next = 700464;
}  // namespace method_node

// The internet update's connection page: one panel shown at a time.
namespace network_node {
inline constexpr UINT32 Root = 700466;
inline constexpr UINT32 Background = 700467;
inline constexpr UINT32 TypePanel = 702517;
inline constexpr UINT32 TypeTitle = 700469;
inline constexpr UINT32 TypePrompt = 700470;
inline constexpr UINT32 TypeSeparator = 700471;
inline constexpr UINT32 Dhcp = 700472;
inline constexpr UINT32 Next = 700475;
inline constexpr UINT32 Cancel = 700476;
inline constexpr UINT32 FilePanel = 702577;
inline constexpr UINT32 FileMark = 700529;
inline constexpr UINT32 FileNote = 700530;
inline constexpr UINT32 FileHeading = 700531;
inline constexpr UINT32 FileName = 700532;
inline constexpr UINT32 FileQuestion = 700533;
inline constexpr UINT32 Downloading = 700534;
inline constexpr UINT32 FileOk = 700535;
inline constexpr UINT32 FileCancel = 700536;
inline constexpr UINT32 MessagePanel = 702586;
inline constexpr UINT32 MessageTitle = 700538;
inline constexpr UINT32 MessageText = 700539;
inline constexpr UINT32 MessageOk = 700540;
inline constexpr UINT32 Pppoe = 700473;
inline constexpr UINT32 FixedIp = 700474;
inline constexpr UINT32 PppoePanel = 702527;
inline constexpr UINT32 PppoeTitle = 700479;
inline constexpr UINT32 PppoePrompt = 700480;
inline constexpr UINT32 PppoeSeparator = 700481;
inline constexpr UINT32 AccountLabel = 700482;
inline constexpr UINT32 Account = 700483;
inline constexpr UINT32 PasswordLabel = 700484;
inline constexpr UINT32 Password = 700485;
inline constexpr UINT32 PppoeBack = 700486;
inline constexpr UINT32 PppoeOk = 700487;
inline constexpr UINT32 FixedPanel = 702537;
inline constexpr UINT32 FixedTitle = 700489;
inline constexpr UINT32 FixedPrompt = 700490;
inline constexpr UINT32 FixedSeparator = 700491;
// Four lines (address, mask, gateway, name server) of eight rows: the label, then the four
// octet fields with the three dots between them.
inline constexpr UINT32 FixedLines = 700492;
inline constexpr UINT32 kRowsPerLine = 8;
constexpr UINT32 FixedLabel(UINT32 line) { return FixedLines + line * kRowsPerLine; }
constexpr UINT32 Octet(UINT32 line, UINT32 octet) { return FixedLabel(line) + 1 + octet * 2; }
constexpr UINT32 OctetDot(UINT32 line, UINT32 dot) { return FixedLabel(line) + 2 + dot * 2; }
inline constexpr UINT32 FixedBack = 700524;
inline constexpr UINT32 FixedOk = 700525;
}  // namespace network_node
