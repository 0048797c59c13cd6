#pragma once
// The node ids of the fixed pages and of the rows built from the engine's forms: the page
// builders give them, the attribute tables style them. Ids repeat between pages, so each page
// has its own table.

#include "platform/uefi/types.h"

// The start screen and its five movable blocks.
namespace front_node {
inline constexpr UINT32 Root = 0x100;
inline constexpr UINT32 Background = 0x101;
inline constexpr UINT32 Blocks = 0x102;
inline constexpr UINT32 Footer = 0x103;
inline constexpr UINT32 Heading = 0x104;
inline constexpr UINT32 EnterSetup = 0x105;
inline constexpr UINT32 Exit = 0x106;
inline constexpr UINT32 Shell = 0x107;
inline constexpr UINT32 BootPage = 0x108;
inline constexpr UINT32 BootMenu = 0x109;
}  // namespace front_node

// The boot page: the boot order the user rearranges, one entry per device class look.
namespace boot_node {
inline constexpr UINT32 Root = 0x10000;
inline constexpr UINT32 Background = 0x10001;
inline constexpr UINT32 SaveExit = 0x10002;
inline constexpr UINT32 Heading = 0x10003;
inline constexpr UINT32 Header = 0x10004;
inline constexpr UINT32 HeaderButton = 0x10005;
inline constexpr UINT32 Order = 0x10006;
inline constexpr UINT32 HardDisk = 0x10007;
inline constexpr UINT32 Usb = 0x10008;
inline constexpr UINT32 OpticalDisc = 0x1000A;
inline constexpr UINT32 Floppy = 0x1000B;
}  // namespace boot_node

// The boot menu list page.
namespace menu_node {
inline constexpr UINT32 Root = 0x10;
inline constexpr UINT32 Background = 0x11;
inline constexpr UINT32 SaveExit = 0x12;
inline constexpr UINT32 Heading = 0x13;
inline constexpr UINT32 Entries = 0x16;
inline constexpr UINT32 Entry = 0x17;
}  // namespace menu_node

// Advanced Mode's frame.
namespace advanced_node {
inline constexpr UINT32 Root = 30720;
inline constexpr UINT32 Container = 30721;
inline constexpr UINT32 Background = 30722;
inline constexpr UINT32 TopShade = 30723;
inline constexpr UINT32 Brand = 30724;  // the optional picture
inline constexpr UINT32 MonitorMark = 30725;
inline constexpr UINT32 VersionLine = 30726;
inline constexpr UINT32 TopLeft = 30727;
inline constexpr UINT32 ClockFrame = 30728;
inline constexpr UINT32 Clock = 30729;
inline constexpr UINT32 ClockMark = 30730;
inline constexpr UINT32 TopDivider = 30731;
inline constexpr UINT32 TopButtons = 30732;
inline constexpr UINT32 HotKeys = 30733;
inline constexpr UINT32 Favorites = 30735;
inline constexpr UINT32 Language = 30738;
inline constexpr UINT32 Fan = 30739;
inline constexpr UINT32 PageFrame = 30743;
inline constexpr UINT32 Tabs = 30744;
inline constexpr UINT32 Tab = 30745;
inline constexpr UINT32 BackButton = 30746;
inline constexpr UINT32 FormArea = 30747;
inline constexpr UINT32 FormPage = 30748;
inline constexpr UINT32 FormTitle = 30749;
inline constexpr UINT32 ControlList = 30750;
inline constexpr UINT32 HelpDivider = 30752;
inline constexpr UINT32 Help = 30753;
inline constexpr UINT32 Monitor = 30754;
inline constexpr UINT32 MonitorBody = 30755;
inline constexpr UINT32 MonitorTitleBlock = 30756;
inline constexpr UINT32 MonitorTitleIcon = 30757;
inline constexpr UINT32 MonitorTitle = 30758;
inline constexpr UINT32 SectionTitle = 30759;
inline constexpr UINT32 Reading = 30760;
inline constexpr UINT32 ReadingLast = 30761;
inline constexpr UINT32 ReadingLabel = 30762;
inline constexpr UINT32 ReadingLabelLast = 30763;
inline constexpr UINT32 ReadingValue = 30764;
inline constexpr UINT32 ReadingValueLast = 30765;
inline constexpr UINT32 SectionDivider = 30766;
inline constexpr UINT32 BottomButtons = 30767;
inline constexpr UINT32 LastModified = 30770;
inline constexpr UINT32 BottomDivider = 30771;
inline constexpr UINT32 EasyMode = 30772;
inline constexpr UINT32 Faq = 30773;
inline constexpr UINT32 FaqRoot = 30774;
inline constexpr UINT32 FaqFrame = 30775;
inline constexpr UINT32 FaqBody = 30776;
inline constexpr UINT32 FaqIcon = 30777;
inline constexpr UINT32 FaqText = 30778;
inline constexpr UINT32 ReadoutFirst = 30783;  // 30783 to 30786, one per column
inline constexpr UINT32 ReadoutSingle = 30787;
inline constexpr UINT32 ReadoutVoltage = 30788;
inline constexpr UINT32 Separator = 30789;
inline constexpr UINT32 LinkArrow = 30790;
inline constexpr UINT32 BackArrow = 30791;
inline constexpr UINT32 BackRow = 65553;
}  // namespace advanced_node

// Rows made from engine controls, beyond the cells the model names (cell_id in
// frontend/model/page_node.h): the row panels by kind and the restyled prompts.
namespace row_node {
inline constexpr UINT32 SubtitleRow = 0x10020;
inline constexpr UINT32 DateTimeRow = 0x10021;
inline constexpr UINT32 LinkRow = 0x10022;
inline constexpr UINT32 TypeEightPrompt = 0x1000D;
inline constexpr UINT32 ReadoutPromptFirst = 0x10013;  // 0x10013 to 0x10017: prompts with read-outs
inline constexpr UINT32 ReadoutOneOfFirst = 0x10018;   // 0x10018 to 0x1001C
inline constexpr UINT32 WideSubtitlePrompt = 0x1001D;
inline constexpr UINT32 WideTextPrompt = 0x1001E;
inline constexpr UINT32 WideTextValue = 0x1001F;
}  // namespace row_node

// The graphical boot menu popup.
namespace boot_menu_node {
inline constexpr UINT32 Root = 40969;
inline constexpr UINT32 Shade = 40970;
inline constexpr UINT32 Frame = 40971;
inline constexpr UINT32 Panel = 40972;
inline constexpr UINT32 Title = 40973;
inline constexpr UINT32 Separator = 40974;
inline constexpr UINT32 List = 40976;
inline constexpr UINT32 Cancel = 40977;
}  // namespace boot_menu_node

// The easy-mode page's FAQ note and the language popup that both modes share.
namespace easy_faq_node {
inline constexpr UINT32 Root = 47244;
inline constexpr UINT32 Frame = 47245;
inline constexpr UINT32 Body = 47246;
inline constexpr UINT32 Icon = 47247;
inline constexpr UINT32 Text = 47248;
}  // namespace easy_faq_node

namespace language_node {
inline constexpr UINT32 Root = 2;
inline constexpr UINT32 List = 3;
// The easy-mode page's language button, below which the popup drops there.
inline constexpr UINT32 EasyModeButton = 47122;
}  // namespace language_node

// The dialogs: the message dialog, the popup list, the progress box, the edit box, the
// password dialog, the change review and the last-modified list.
namespace message_node {
inline constexpr UINT32 Root = 4096;
inline constexpr UINT32 Frame = 4097;
inline constexpr UINT32 Mark = 4098;
inline constexpr UINT32 Title = 4099;
inline constexpr UINT32 Text = 4100;
inline constexpr UINT32 FirstButton = 4101;
inline constexpr UINT32 SecondButton = 4102;
}  // namespace message_node

namespace popup_list_node {
inline constexpr UINT32 Root = 17;
inline constexpr UINT32 Frame = 18;
inline constexpr UINT32 Title = 20;
inline constexpr UINT32 List = 21;
inline constexpr UINT32 Ok = 22;
inline constexpr UINT32 Cancel = 23;
inline constexpr UINT32 Panel = 24;
inline constexpr UINT32 ListPage = 25;
inline constexpr UINT32 Separator = 26;
inline constexpr UINT32 Legend = 27;
inline constexpr UINT32 Buttons = 28;
}  // namespace popup_list_node

namespace progress_node {
inline constexpr UINT32 Root = 69;
inline constexpr UINT32 Frame = 70;
inline constexpr UINT32 Mark = 71;
inline constexpr UINT32 Title = 72;
inline constexpr UINT32 Text = 73;
inline constexpr UINT32 Percent = 74;
inline constexpr UINT32 Bar = 75;
}  // namespace progress_node

namespace edit_box_node {
inline constexpr UINT32 Root = 0x9000;
inline constexpr UINT32 Frame = 0x9001;
inline constexpr UINT32 Mark = 0x9002;
inline constexpr UINT32 Title = 0x9004;
inline constexpr UINT32 Prompt = 0x9005;
inline constexpr UINT32 Field = 0x9006;
inline constexpr UINT32 Ok = 0x9007;
inline constexpr UINT32 Cancel = 0x9008;
}  // namespace edit_box_node

namespace password_node {
inline constexpr UINT32 Root = 24;
inline constexpr UINT32 Frame = 25;
inline constexpr UINT32 Mark = 26;
inline constexpr UINT32 Title = 27;
inline constexpr UINT32 Fields = 28;
// Each field's group, label and edit box: current, new and confirm, three ids apart.
inline constexpr UINT32 CurrentGroup = 29;
inline constexpr UINT32 FieldStep = 3;
inline constexpr UINT32 Ok = 38;
inline constexpr UINT32 Cancel = 39;
}  // namespace password_node

namespace review_node {
inline constexpr UINT32 Root = 40970;
inline constexpr UINT32 Frame = 40971;
inline constexpr UINT32 Mark = 40972;
inline constexpr UINT32 Panel = 40973;
inline constexpr UINT32 Title = 40974;
inline constexpr UINT32 Separator = 40975;
inline constexpr UINT32 Question = 40976;
inline constexpr UINT32 List = 40977;
inline constexpr UINT32 Ok = 40978;
inline constexpr UINT32 Cancel = 40979;
}  // namespace review_node

// The last-modified list: the review's tree without its Ok, each id one lower.
namespace last_modified_node {
inline constexpr UINT32 Root = 40969;
inline constexpr UINT32 Frame = 40970;
inline constexpr UINT32 Mark = 40971;
inline constexpr UINT32 Panel = 40972;
inline constexpr UINT32 Title = 40973;
inline constexpr UINT32 Text = 40974;
inline constexpr UINT32 Separator = 40975;
inline constexpr UINT32 List = 40976;
inline constexpr UINT32 Cancel = 40977;
}  // namespace last_modified_node
