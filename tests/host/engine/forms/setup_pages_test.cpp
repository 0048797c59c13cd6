// The board's pre-parsed pages, used as they are, make the same tables as its forms parsed
// from IFR; and pages built from other forms are dropped for the parse.

#include "engine/forms/loading/setup_pages.h"

#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board_forms.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

std::vector<UINT8> ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What a table holds, without addresses: opcodes by their bytes, chains by their distance.
struct ControlView {
  UINT16 type, question, destination, page;
  UINT32 slot, flags;
  std::vector<UINT8> opcode;
  std::vector<UINT8> chain;  // the first opcode of the conditions
  std::vector<UINT8> defaults;
  bool operator==(const ControlView&) const = default;
};
struct PageView {
  UINT16 formId, parent, title;
  bool ofFormSet;
  std::vector<ControlView> controls;
  bool operator==(const PageView&) const = default;
};

std::vector<PageView> Snapshot() {
  std::vector<PageView> pages;
  for (UINT32 number = 1; number < PageCount(); ++number) {
    const PAGE_RECORD* page = PageAt(number);
    PageView view{page->FormId, page->ParentPage, page->TitleStringId, page->Handle != 0, {}};
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      CONTROL_RECORD* control = nullptr;
      EXPECT_EQ(GetPageControl(number, i, &control), EFI_SUCCESS);
      const UINT8* op = control->OpcodeBytes();
      ControlView c{control->Type,
                    control->QuestionId,
                    control->DestinationPage,
                    control->PageNumber,
                    control->VariableSlot,
                    control->Flags,
                    op != nullptr ? std::vector<UINT8>(op, op + (op[1] & 0x7F)) : std::vector<UINT8>{},
                    {},
                    {}};
      if (const UINT8* chain = control->ChainBytes(); chain != nullptr)
        c.chain.assign(chain, chain + (chain[1] & 0x7F));
      const UINT8* defaults = control->ManufacturingDefault();
      c.defaults.assign(defaults, defaults + ControlRecordBytes(control) - sizeof(CONTROL_RECORD));
      view.controls.push_back(c);
    }
    pages.push_back(view);
  }
  return pages;
}

class SetupPagesTest : public FirmwareTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    language_ = {const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0};
    gLanguageList = &language_;
    gLanguageCount = 1;
    auto* database = firmware_.HiiDatabase().Protocol();
    EFI_HII_HANDLE handle = nullptr;
    ASSERT_EQ(database->NewPackageList(database,
                                       reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(board_forms::kPackageList),
                                       nullptr, &handle),
              EFI_SUCCESS);
  }
  void TearDown() override {
    IgnoreStatus(FreeFormSetTables());
    FreeValueCache(&gCurrentValues);
    FreeValueCache(&gStandardDefaults);
    FreeValueCache(&gManufacturingDefaults);
    FreeLoadedValues();
    gSetupPageList = gSetupVariableList = gSetupPageIdList = gSpecialGuidList = nullptr;
    gSetupControlArea = nullptr;
    gPageBase = nullptr;
    gFirstPageIdRecord = nullptr;
    gSetupDataHeader = nullptr;
    gTableBounds = {};
    RememberSetupTables();
    ResetTablesToSetupData();
    gSetupData = nullptr;
    gSetupDataSize = 0;
    gLanguageList = nullptr;
    gLanguageCount = 0;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
    gHiiFont = nullptr;
  }

  // Loads the tables over the given setup data.
  std::vector<PageView> Load(std::vector<UINT8>* setupData) {
    IgnoreStatus(FreeFormSetTables());
    gSetupData = setupData->data();
    gSetupDataSize = setupData->size();
    EXPECT_EQ(ParseSetupDataHeader(), EFI_SUCCESS);
    EXPECT_EQ(LoadFormSetTables(), EFI_SUCCESS);
    return Snapshot();
  }

  UINT64 DynamicPageCount() {
    UINT64 count = 99;
    UINTN size = sizeof(count);
    EXPECT_EQ(gRT->GetVariable(u"DynamicPageCount", &kDynamicPageCountGuid, nullptr, &size, &count), EFI_SUCCESS);
    return count;
  }

  LANGUAGE_ENTRY language_{};
};

TEST_F(SetupPagesTest, PreParsedPagesEqualTheParsedForms) {
  std::vector<UINT8> stub = ReadFile(BOARD_SETUP_DATA_STUB);
  std::vector<UINT8> full = ReadFile(BOARD_SETUP_DATA);
  ASSERT_FALSE(stub.empty());
  ASSERT_FALSE(full.empty());

  const auto parsed = Load(&stub);
  const UINT32 parsedRootLinks = PageAt(0)->ControlCount;
  auto copied = Load(&full);
  ASSERT_EQ(copied.size(), parsed.size());
  // IFR cannot say who may change a question: the user-level restrictions come from the setup
  // data alone, and are all that the copy adds.
  UINTN restricted = 0;
  for (size_t page = 0; page < copied.size(); ++page) {
    for (ControlView& control : copied[page].controls) {
      if (AccessBits(control.flags) != 0) ++restricted;
      control.flags &= ~CONTROL_FLAG_ACCESS;
    }
  }
  EXPECT_EQ(restricted, 2u) << "the administrator password and the ratio mode";
  for (size_t page = 0; page < parsed.size(); ++page) {
    EXPECT_EQ(copied[page].formId, parsed[page].formId) << page;
    EXPECT_EQ(copied[page].parent, parsed[page].parent) << "form " << parsed[page].formId;
    ASSERT_EQ(copied[page].controls.size(), parsed[page].controls.size()) << "form " << parsed[page].formId;
    for (size_t c = 0; c < parsed[page].controls.size(); ++c) {
      EXPECT_TRUE(copied[page].controls[c] == parsed[page].controls[c])
          << "form " << parsed[page].formId << " control " << c << " question " << parsed[page].controls[c].question
          << " type " << parsed[page].controls[c].type << "/" << copied[page].controls[c].type << " flags "
          << parsed[page].controls[c].flags << "/" << copied[page].controls[c].flags << " slot "
          << parsed[page].controls[c].slot << "/" << copied[page].controls[c].slot << " dest "
          << parsed[page].controls[c].destination << "/" << copied[page].controls[c].destination << " defaults "
          << parsed[page].controls[c].defaults.size() << "/" << copied[page].controls[c].defaults.size();
    }
  }
  // The pages were copied, not parsed: each tab has its link on the root page, where the parse
  // links the form set once.
  EXPECT_EQ(parsedRootLinks, 2u);
  EXPECT_GE(PageAt(0)->ControlCount, 16u);
}

TEST_F(SetupPagesTest, PagesBuiltFromOtherFormsAreDroppedForTheParse) {
  std::vector<UINT8> full = ReadFile(BOARD_SETUP_DATA);
  ASSERT_FALSE(full.empty());
  const auto copied = Load(&full);
  // The recorded length of the forms package, one byte off.
  const auto* header = reinterpret_cast<const SETUP_DATA_HEADER*>(full.data());
  UINT32 length;
  memcpy(&length, full.data() + header->PackageLengthTableOffset + sizeof(PACKAGE_LENGTH_ENTRY), sizeof(length));
  ++length;
  memcpy(full.data() + header->PackageLengthTableOffset + sizeof(PACKAGE_LENGTH_ENTRY), &length, sizeof(length));
  const auto parsed = Load(&full);
  EXPECT_EQ(DynamicPageCount(), 0u) << "parsed in place of the dropped pages, not as a dynamic form set";
  ASSERT_EQ(parsed.size(), copied.size());
  for (size_t page = 0; page < parsed.size(); ++page) EXPECT_EQ(parsed[page].formId, copied[page].formId);
}

}  // namespace
