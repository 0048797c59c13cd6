#pragma once
// The text browser over the fake firmware: the engine's tables built as the parser builds
// them (pages of one form set with strings of its own, controls over IFR bytes the test owns,
// variables in the fake store), the text objects' console and keyboard, and a loop of the
// test's own that draws the current page, offers each action to the page and then to the
// application, and stops once the typed keys are used up.

#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/text/page_area_layout.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/text_block.h"
#include "tests/host/engine/forms/forms_fixture.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

// A question header whose prompt and help are strings of the test.
inline std::vector<UINT8> Prompted(UINT16 prompt, UINT16 id, UINT16 offset, UINT8 flags = 0) {
  return Cat({U16(prompt), U16(prompt), U16(id), U16(1), U16(offset), {flags}});
}
// A one-byte one-of at `offset` with its options (string, value) and the END of its scope.
inline std::vector<UINT8> OneOfWithOptions(UINT16 prompt, UINT16 id, UINT16 offset,
                                           const std::vector<std::pair<UINT16, UINT64>>& options, UINT8 size = 0,
                                           UINT8 opcode = 0x05) {
  const UINTN width = 1u << size;
  std::vector<UINT8> limits = {size};
  for (int part = 0; part < 3; ++part) limits.insert(limits.end(), width, part == 1 ? 0xFF : part == 2 ? 1 : 0);
  std::vector<UINT8> ifr = Op(opcode, Cat({Prompted(prompt, id, offset), limits}), true);
  for (const auto& [string, value] : options) {
    std::vector<UINT8> body = Cat({U16(string), {0, size}});
    for (UINTN i = 0; i < width; ++i) body.push_back(static_cast<UINT8>(value >> (8 * i)));
    const auto op = Op(0x09, body);
    ifr.insert(ifr.end(), op.begin(), op.end());
  }
  const auto end = End();
  ifr.insert(ifr.end(), end.begin(), end.end());
  return ifr;
}

class BrowserTest : public TextUiTest {
 protected:
  void SetUp() override {
    TextUiTest::SetUp();
    handle_ = RegisterTestFormSetStrings(firmware_);
    ASSERT_NE(handle_, 0u);
    EngineString(Str::KeyLegend,
                 u"\u2192\u2190: Select Screen\r\n\u2191\u2193: Select Item\r\nEnter: Select\r\n+/-: Change Opt.\r\n"
                 u"F1: General Help\r\nF2: Previous Values\r\nF3: Optimized Defaults\r\nF4: Save & Exit\r\nESC: Exit");
    EngineString(Str::EmptyLegend, u" ");
    EngineString(Str::InvalidPassword, u"Invalid Password");
    EngineString(Str::InvalidInputRange, u"Invalid Input Range");
    EngineString(Str::ErrorTitle, u"ERROR");
    EngineString(Str::ClearOldPasswordQuestion, u"Clear Old Password. Continue?");
    EngineString(Str::EnterCurrentPassword, u"Enter Current Password");
    EngineString(Str::CreateNewPassword, u"Create New Password");
    EngineString(Str::ConfirmNewPassword, u"Confirm New Password");
    const char16_t* days[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    for (UINT16 i = 0; i < 7; ++i) EngineString(static_cast<UINT16>(Str::Sunday + i), days[i]);
    ASSERT_EQ(StartParseTables(), EFI_SUCCESS);
    PAGE_RECORD root = {};
    root.Handle = handle_;
    ASSERT_EQ(AppendToOffsetList(&gParseTables.RootPage, &root, sizeof(root)), EFI_SUCCESS);
    gPageAreaLayout = gPageAreaLayout100x31;
    gLabelColumn = 37;
  }

  void TearDown() override {
    delete gApplication;
    gApplication = nullptr;
    ClearPageHistory();
    FreeValueCache(&gCurrentValues);
    FreeValueCache(&gStandardDefaults);
    FreeValueCache(&gManufacturingDefaults);
    FreeLoadedValues();
    IgnoreStatus(FreePoolAndClear(&gStoredPlatformLanguage.Buffer));
    gStoredPlatformLanguage.Size = 0;
    FreeTableBlocks();
    gValueStack.Release();
    gScopeStack.Release();
    gCurrentPage = 0;
    gValuesChanged = 0;
    gResetRequired = 0;
    gPageAreaLayout = gPageAreaLayout80x24;
    gLabelColumn = 24;
    TextUiTest::TearDown();
  }

  void EngineString(UINT16 id, const std::u16string& text) {
    ASSERT_NE(SetHiiStringAllLanguages(gEngineHiiHandle, id, text.c_str()), kNoStringId);
  }
  UINT16 String(const std::u16string& text) {
    return AddStringToAllLanguages(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)), text.c_str());
  }

  UINT32 AddVariable(const std::u16string& name, UINT16 varStoreId, std::vector<UINT8> bytes) {
    VARIABLE_RECORD record = {};
    record.Guid = kFormsTestGuid;
    memcpy(record.Name, name.data(), name.size() * 2);
    record.Attributes = 7;
    record.VarStoreId = varStoreId;
    record.Flags = VARIABLE_FLAG_EFI;
    record.Handle = handle_;
    record.Size = static_cast<UINT16>(bytes.size());
    firmware_.Variables().Write(name, kFormsTestGuid, 7, bytes);
    const UINT32 slot = VariableCount();
    EXPECT_EQ(AppendVariableRecord(&record), EFI_SUCCESS);
    return slot;
  }
  // Slots 0 to 8 with the store's bytes; the tests' questions live in slot 2 unless they say.
  void AddVariables(std::vector<UINT8> bytes = std::vector<UINT8>(64, 0)) {
    for (UINT16 i = 0; i < 9; ++i) {
      AddVariable(u"Var" + std::u16string(1, static_cast<char16_t>(u'0' + i)),
                  static_cast<UINT16>(i == 2 ? 1 : 100 + i), i == 2 ? bytes : std::vector<UINT8>(96, 0));
    }
  }

  // A control on the page being built over IFR bytes that the fixture keeps.
  // `defaults` holds the manufacturing and standard defaults of defaultSize bytes each, then
  // perStore entries of {u16 store id, value}.
  void AddControl(UINT16 type, const std::vector<UINT8>& ifr, UINT32 slot = 2, std::vector<UINT8> defaults = {},
                  UINT32 flags = 0, UINT16 destination = 0, UINT16 defaultSize = 0, UINT8 perStore = 0) {
    ifr_.push_back(ifr);
    CONTROL_RECORD control = {};
    control.Handle = handle_;
    control.Type = type;
    control.VariableSlot = slot;
    control.Opcode = reinterpret_cast<UINTN>(ifr_.back().data());
    control.PageNumber = static_cast<UINT16>(PageCount());
    control.DestinationPage = destination;
    control.Flags = CONTROL_FLAG_VALID | flags;
    control.QuestionId = ifr.size() >= 8 ? static_cast<UINT16>(ifr[6] | (ifr[7] << 8)) : 0;
    control.DefaultSize = defaultSize != 0 ? defaultSize : static_cast<UINT16>(defaults.size() / 2);
    control.PerStoreDefaultCount = perStore;
    std::vector<UINT8> bytes(sizeof(control));
    memcpy(bytes.data(), &control, sizeof(control));
    bytes.insert(bytes.end(), defaults.begin(), defaults.end());
    UINT32 offset = 0;
    ASSERT_EQ(AppendControlRecordAt(bytes.data(), bytes.size(), &offset), EFI_SUCCESS);
    pending_.push_back(offset);
  }

  // Closes the page being built; its number is the one it was given.
  UINT16 FinishPage(const std::u16string& title, UINT16 parent = 0, UINT32 flags = 0) {
    std::vector<UINT8> page(sizeof(PAGE_RECORD) + 4 * pending_.size());
    PAGE_RECORD header = {};
    header.Handle = handle_;
    header.FormId = static_cast<UINT16>(PageCount() + 1);
    header.TitleStringId = String(title);
    header.PageNumber = static_cast<UINT16>(PageCount());
    header.ParentPage = parent;
    header.Flags = flags;
    header.ControlCount = static_cast<UINT32>(pending_.size());
    memcpy(page.data(), &header, sizeof(header));
    if (!pending_.empty()) memcpy(page.data() + sizeof(header), pending_.data(), 4 * pending_.size());
    EXPECT_EQ(AppendPageRecord(reinterpret_cast<const PAGE_RECORD*>(page.data()), page.size()), EFI_SUCCESS);
    pending_.clear();
    return header.PageNumber;
  }

  // Joins the tables, builds the cache and the application, and shows `page`.
  void Start(UINT32 page = 1) {
    JoinTables();
    StartApplication(page);
  }
  void JoinTables() {
    ASSERT_EQ(FinishPageIdTable(), EFI_SUCCESS);
    ASSERT_EQ(FinishVariableTable(), EFI_SUCCESS);
    ASSERT_EQ(FinishPageTable(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  }
  void StartApplication(UINT32 page = 1) {
    gApplication = CreateObject<APPLICATION>();
    ASSERT_NE(gApplication, nullptr);
    ASSERT_EQ(gApplication->Initialize(), EFI_SUCCESS);
    gApplication->CurrentPage = page;
    gCurrentPage = page;
  }

  // Draws the current page, then reads and offers actions until the keys are used up.
  void Browse(const std::vector<TypedKey>& keys = {}) {
    if (keys.empty()) {
      DrawPage();
      return;
    }
    Type(keys);
    ACTION_EVENT& event = *gApplication->Event;
    const UINT64 end = firmware_.Clock().Microseconds() + 100'000 * (keys.size() + 1) + 50'000;
    DrawPage();
    while (firmware_.Clock().Microseconds() < end && !gApplication->Exit) {
      if (EFI_ERROR(event.ReadAction())) continue;
      Offer(event);
      DrawPage();
    }
  }
  void Offer(ACTION_EVENT& event) {
    gCurrentPage = gApplication->CurrentPage;
    PAGE* page = gApplication->CurrentPageObject();
    if (page == nullptr || page->HandleAction(event) != EFI_SUCCESS) IgnoreStatus(gApplication->HandleAction(event));
    event.ClearAction();
  }
  void DrawPage() {
    gCurrentPage = gApplication->CurrentPage;
    if (PAGE* page = gApplication->CurrentPageObject(); page != nullptr) IgnoreStatus(page->Draw());
    gApplication->Redraw = 0;
    FlushScreenBuffer();
  }
  // A pointer action at a cell, offered as the loop offers keys.
  void Click(UINT32 column, UINT32 row, UINT32 code = 2) {
    ACTION_EVENT& event = *gApplication->Event;
    event.ClearAction();
    event.Kind = ActionKind::Pointer;
    event.Payload.Pointer = {row, column, code};
    Offer(event);
    DrawPage();
  }

  // The standard defaults: a copy of the current values with these bytes laid over them.
  void SetStandardDefault(UINT32 slot, UINTN offset, std::vector<UINT8> bytes) {
    if (!gStandardDefaults) {
      gStandardDefaults.Count = gCurrentValues.Count;
      gStandardDefaults.Entries = PoolAllocZeroArray<VALUE_CACHE_ENTRY>(gCurrentValues.Count);
      for (UINT32 i = 0; i < gCurrentValues.Count; ++i) {
        const VALUE_CACHE_ENTRY& from = gCurrentValues.Entries[i];
        gStandardDefaults.Entries[i].Size = from.Size;
        gStandardDefaults.Entries[i].Buffer = PoolAlloc(from.Size != 0 ? from.Size : 1);
        if (from.Size != 0) memcpy(gStandardDefaults.Entries[i].Buffer, from.Buffer, from.Size);
      }
    }
    ASSERT_EQ(AccessCacheBytes(CacheAccess::Write, gStandardDefaults, slot, offset, bytes.size(), bytes.data()),
              EFI_SUCCESS);
  }

  std::vector<UINT8> Stored(UINT32 slot, UINTN offset, UINTN size) {
    std::vector<UINT8> bytes(size);
    EXPECT_EQ(ReadCachedValue(slot, offset, size, bytes.data(), FALSE), EFI_SUCCESS);
    return bytes;
  }
  PAGE_AREA* ControlsArea() { return gApplication->CurrentPageObject()->Area(PageAreaKind::Controls); }

  UINT64 handle_ = 0;
  std::deque<std::vector<UINT8>> ifr_;
  std::vector<UINT32> pending_;
};
