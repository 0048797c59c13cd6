/*
 * Builds and runs the editor that sets the real-time clock. Opening it reads the clock into
 * gEditedTime, builds the tree from a constant table and shows it; from then on each timer tick
 * reads the clock again and redraws the fields. The first edit clears gLiveRefresh, which stops
 * those reads, and saving writes gEditedTime back to the clock. The time must be read before the
 * tree is built, so that the fields have a value to start from.
 */
#include "frontend/datetime/date_time_dialog.h"

#include "frontend/bridge/widget_events.h"
#include "frontend/datetime/tool_layouts.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/review_dialog.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

namespace {

namespace row {
constexpr UINT32 kRoot = 40960;
constexpr UINT32 kDateGroup = 40965;
constexpr UINT32 kTimeGroup = 40975;
constexpr UINT32 kButtons = 40984;
constexpr UINT32 kYear = 40967;
constexpr UINT32 kMonth = 40970;
constexpr UINT32 kDay = 40973;
constexpr UINT32 kHour = 40977;
constexpr UINT32 kMinute = 40980;
constexpr UINT32 kSecond = 40983;
constexpr UINT32 kSave = 40985;
constexpr UINT32 kCancel = 40986;
}  // namespace row

// The row's number is passed twice, as its own id and as the id of its attribute set, so a new row
// needs an entry in the dialog's attributes as well.
constexpr PAGE_TABLE_ROW Label(UINT32 parent, UINT32 rowId, UINT16 text) {
  return {nullptr, 0, text, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Field(UINT32 parent, UINT32 rowId) {
  return {nullptr, 0, 0, VALUE_TYPE::S16, WIDGET_TYPE::EditBox, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Group(UINT32 rowId) {
  return {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, row::kRoot, rowId, rowId};
}

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kRoot, row::kRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 40961, 40961},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 40962, 40962},
    Label(row::kRoot, 40963, Str::DateTimeTitle),
    Label(row::kRoot, 40964, Str::DateTimeHelp),
    Group(row::kDateGroup),
    Label(row::kDateGroup, 40969, Str::DateTimeMonth),
    Label(row::kDateGroup, 40972, Str::DateTimeDay),
    Label(row::kDateGroup, 40966, Str::DateTimeYear),
    Field(row::kDateGroup, row::kMonth),
    Label(row::kDateGroup, 40971, Str::DateTimeDateSeparator),
    Field(row::kDateGroup, row::kDay),
    Label(row::kDateGroup, 40974, Str::DateTimeDateSeparator),
    Field(row::kDateGroup, row::kYear),
    Group(row::kTimeGroup),
    Label(row::kTimeGroup, 40976, Str::DateTimeHour),
    Label(row::kTimeGroup, 40979, Str::DateTimeMinute),
    Label(row::kTimeGroup, 40982, Str::DateTimeSecond),
    Field(row::kTimeGroup, row::kHour),
    Label(row::kTimeGroup, 40978, Str::DateTimeTimeSeparator),
    Field(row::kTimeGroup, row::kMinute),
    Label(row::kTimeGroup, 40981, Str::DateTimeTimeSeparator),
    Field(row::kTimeGroup, row::kSecond),
    Group(row::kButtons),
    {SaveDateTime, 0, Str::DateTimeSave, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kButtons, row::kSave,
     row::kSave},
    {ReturnToPreviousPage, 0, Str::DateTimeCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kButtons, row::kCancel,
     row::kCancel},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 26);

// Serves twice: it gives a field's item its kind, and BuildDateTimeDialog takes any answer but
// ITEM_NONE as the sign of an editable field.
UINT32 FieldKind(UINT32 rowId) {
  switch (rowId) {
    case row::kYear:
      return ITEM_DATE_YEAR;
    case row::kMonth:
      return ITEM_DATE_MONTH;
    case row::kDay:
      return ITEM_DATE_DAY;
    case row::kHour:
      return ITEM_TIME_HOUR;
    case row::kMinute:
      return ITEM_TIME_MINUTE;
    case row::kSecond:
      return ITEM_TIME_SECOND;
    default:
      return ITEM_NONE;
  }
}

// The root and the widget types are tested before the row id; pictures and groups fall through to
// FieldKind, which answers ITEM_NONE for them.
UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  if (r.rowId == row::kRoot) return ITEM_DIALOG_ROOT;
  if (r.widgetType == WIDGET_TYPE::ValueLabel) return ITEM_TITLE_LINE;
  if (r.widgetType == WIDGET_TYPE::Button) return ITEM_STRING_LINE;
  return FieldKind(r.rowId);
}

// True while the fields follow the clock. Opening the editor sets it; typing, committing a field
// and saving clear it, and nothing but a new opening sets it again.
bool gLiveRefresh = false;

void LogTime(const char* what, const EFI_TIME& t) {
  DebugPrint("datetime: %s %04u-%02u-%02u %02u:%02u:%02u\n", what, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

void Refresh() {
  PAGE_NODE* root = gFixedPages.dateTimePage;
  if (root == nullptr) return;
  MarkNodeTreeForRefresh(root);
  ApplyNodeUpdates(root);
}

}  // namespace

PAGE_NODE* BuildDateTimeDialog() {
  // The earlier tree goes first, so only one editor tree is held at a time.
  FreeDialogTree(&gFixedPages.dateTimePage);
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, DateTimeDialogAttributes());
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  root->item->Cells()->notifyHandler = RefreshDateTimeFields;
  ForEachPreOrder(root, [](PAGE_NODE* node) {
    // The kind alone is not enough: the item is checked too, because its cells are written below.
    if (FieldKind(node->rowId) != ITEM_NONE && HasItem(node)) {
      node->dataKind = kDateFieldKind;
      node->bindHandler = 1;
      node->item->Cells()->notifyHandler = OnDateTimeFieldChanged;
    } else if (node->widgetType == WIDGET_TYPE::Button) {
      node->bindHandler = 1;
    }
    return true;
  });
  gFixedPages.dateTimePage = root;
  return root;
}

void OpenDateTimeDialog(PAGE_ITEM*) {
  gLiveRefresh = true;
  // When the clock can't be read the editor still opens, on 2024-01-01 00:00:00. The ticks go on
  // trying, and the first read that succeeds replaces this value.
  if (EFI_ERROR(gRT->GetTime(&gEditedTime, nullptr))) gEditedTime = EFI_TIME{2024, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  PAGE_NODE* root = BuildDateTimeDialog();
  if (root == nullptr) return;
  ShowPage(root, nullptr);
  LogTime("editor opened at", gEditedTime);
}

void OnClockRow(PAGE_ITEM* item, void*) { OpenDateTimeDialog(item); }

void RefreshDateTimeFields(PAGE_ITEM*, void*) {
  if (!gLiveRefresh) return;
  // Read into a local first, so that a failed read leaves the time on screen as it was.
  EFI_TIME now = {};
  if (EFI_ERROR(gRT->GetTime(&now, nullptr))) return;
  gEditedTime = now;
  Refresh();
}

void OnDateTimeFieldChanged(PAGE_ITEM*, void* editingStarted) {
  // The pointer serves only as a flag. The clock has to stop as soon as typing begins, or the next
  // tick would overwrite gEditedTime and redraw the field under the user's hands.
  if (editingStarted != nullptr) {
    if (gLiveRefresh) DebugPrint("datetime: typing stops the clock\n");
    gLiveRefresh = false;
    return;
  }
  LogTime("editing", gEditedTime);
  // A committed field may have moved the others (a shorter month lowers the day).
  gLiveRefresh = false;
  Refresh();
}

// Once an edit has stopped the clock, the time saved is the frozen one: stopped at 10:15:30 and
// saved 40 seconds later, the clock is set to 10:15:30. Without an edit it is the value of the
// last successful read. The editor closes whether or not the clock took the time.
void SaveDateTime(PAGE_ITEM* item) {
  // The clock keeps its own time when it refuses this one; nothing is reported.
  IgnoreStatus(gRT->SetTime(&gEditedTime));
  // This second read serves the log alone.
  EFI_TIME now = {};
  if (!EFI_ERROR(gRT->GetTime(&now, nullptr))) LogTime("clock now reads", now);
  gLiveRefresh = false;
  ReturnToPreviousPage(item);
}
