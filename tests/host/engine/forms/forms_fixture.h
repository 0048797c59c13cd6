#pragma once
// Engine tables built the way the parser builds them (parse buffers, then joined), over the
// fake firmware: variables in the fake store, pages of one form set with its own strings,
// and controls that point at IFR bytes the test owns.

#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/tables/tables.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

inline constexpr EFI_GUID kFormsTestGuid = {0xA0A0A0A0, 0xB0B0, 0xC0C0, {1, 2, 3, 4, 5, 6, 7, 8}};

// An IFR opcode from its code, scope bit and the bytes after its header.
inline std::vector<UINT8> Op(UINT8 code, std::vector<UINT8> body = {}, bool scope = false) {
  std::vector<UINT8> op = {code, static_cast<UINT8>((body.size() + 2) | (scope ? 0x80 : 0))};
  op.insert(op.end(), body.begin(), body.end());
  return op;
}
inline std::vector<UINT8> U16(UINT16 v) { return {static_cast<UINT8>(v), static_cast<UINT8>(v >> 8)}; }
inline std::vector<UINT8> Cat(std::initializer_list<std::vector<UINT8>> parts) {
  std::vector<UINT8> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A question header: prompt, help, question id, varstore id, varstore info (offset), flags.
inline std::vector<UINT8> Question(UINT16 id, UINT16 varStore, UINT16 offset, UINT8 flags = 0) {
  return Cat({U16(2), U16(3), U16(id), U16(varStore), U16(offset), {flags}});
}
// A question header with a prompt and no help, at `offset` of varstore 1.
inline std::vector<UINT8> QuestionHeader(UINT16 prompt, UINT16 id, UINT16 offset) {
  return Cat({U16(prompt), U16(0), U16(id), U16(1), U16(offset), {0}});
}
inline std::vector<UINT8> OneOfOption(UINT16 text, UINT8 value) { return Op(0x09, Cat({U16(text), {0, 0, value}})); }
// A one-of of one byte at `offset` of varstore 1.
inline std::vector<UINT8> OneOf(UINT16 id, UINT16 offset, bool scope = false) {
  return Op(0x05, Cat({Question(id, 1, offset), {0x00, 0, 0xFF, 1}}), scope);
}
inline std::vector<UINT8> End() { return Op(0x29); }

// Registers the tests' form set with an English string package of its own, into which the
// tests add their strings; answers its HII handle as the engine's tables keep it (0 on failure).
inline UINT64 RegisterTestFormSetStrings(FakeFirmware& firmware) {
  StringPackage strings;
  strings.language = "en-US";
  strings.languageName = 1;
  strings.strings = {{1, u"English"}};
  const auto list = WritePackageList(kFormsTestGuid, {WriteStringPackage(strings)});
  EFI_HII_HANDLE handle = nullptr;
  auto* database = firmware.HiiDatabase().Protocol();
  EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                     nullptr, &handle),
            EFI_SUCCESS);
  return reinterpret_cast<UINTN>(handle);
}

class FormsTest : public FirmwareTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    language_ = {const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0};
    gLanguageList = &language_;
    gLanguageCount = 1;
    handle_ = RegisterTestFormSetStrings(firmware_);
    ASSERT_NE(handle_, 0u);
    ASSERT_EQ(StartParseTables(), EFI_SUCCESS);
    const PAGE_RECORD root = {};
    ASSERT_EQ(AppendToOffsetList(&gParseTables.RootPage, &root, sizeof(root)), EFI_SUCCESS);
  }

  void TearDown() override {
    FreeValueCache(&gCurrentValues);
    FreeValueCache(&gStandardDefaults);
    FreeValueCache(&gManufacturingDefaults);
    FreeLoadedValues();
    IgnoreStatus(FreePoolAndClear(&gStoredPlatformLanguage.Buffer));
    gStoredPlatformLanguage.Size = 0;
    FreeTableBlocks();
    gValueStack.Release();
    gScopeStack.Release();
    gLanguageList = nullptr;
    gLanguageCount = 0;
    // Located in this test's firmware, which goes with the test.
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
    gHiiFont = nullptr;
    gStatusCodeProtocol = nullptr;
    gCurrentPage = 0;
    gValuesChanged = 0;
    gResetRequired = 0;
  }

  // A variable of the fake store, read and written with GetVariable and SetVariable.
  UINT32 AddVariable(const std::u16string& name, UINT16 varStoreId, std::vector<UINT8> bytes, UINT32 flags = 0) {
    VARIABLE_RECORD record = {};
    record.Guid = kFormsTestGuid;
    memcpy(record.Name, name.data(), name.size() * 2);
    record.Attributes = 7;
    record.VarStoreId = varStoreId;
    record.Flags = VARIABLE_FLAG_EFI | flags;
    record.Handle = handle_;
    record.Size = static_cast<UINT16>(bytes.size());
    if ((flags & VARIABLE_FLAG_INTERNAL) == 0) firmware_.Variables().Write(name, kFormsTestGuid, 7, bytes);
    const UINT32 slot = VariableCount();
    EXPECT_EQ(AppendVariableRecord(&record), EFI_SUCCESS);
    return slot;
  }

  // A control on the page being built; `ifr` is kept alive by the fixture.
  void AddControl(CONTROL_RECORD control, const std::vector<UINT8>& ifr, size_t opcodeAt,
                  std::vector<UINT8> defaults = {}, long chainAt = -1) {
    ifr_.push_back(ifr);
    const UINT8* base = ifr_.back().data();
    control.Handle = control.Handle != 0 ? control.Handle : handle_;
    control.Opcode = opcodeAt == SIZE_MAX ? 0 : reinterpret_cast<UINTN>(base + opcodeAt);
    control.ConditionChain = chainAt < 0 ? 0 : reinterpret_cast<UINTN>(base + chainAt);
    control.PageNumber = static_cast<UINT16>(PageCount());
    control.Flags |= CONTROL_FLAG_VALID;
    std::vector<UINT8> bytes(sizeof(control));
    memcpy(bytes.data(), &control, sizeof(control));
    bytes.insert(bytes.end(), defaults.begin(), defaults.end());
    UINT32 offset = 0;
    ASSERT_EQ(AppendControlRecordAt(bytes.data(), bytes.size(), &offset), EFI_SUCCESS);
    pending_.push_back(offset);
  }

  // Closes the page being built with the controls added since the last page.
  void FinishPage(UINT16 formId = 1, UINT64 handle = 0) {
    std::vector<UINT8> page(sizeof(PAGE_RECORD) + 4 * pending_.size());
    PAGE_RECORD header = {};
    header.Handle = handle != 0 ? handle : handle_;
    header.FormId = formId;
    header.PageNumber = static_cast<UINT16>(PageCount());
    header.ControlCount = static_cast<UINT32>(pending_.size());
    memcpy(page.data(), &header, sizeof(header));
    memcpy(page.data() + sizeof(header), pending_.data(), 4 * pending_.size());
    ASSERT_EQ(AppendPageRecord(reinterpret_cast<const PAGE_RECORD*>(page.data()), page.size()), EFI_SUCCESS);
    pending_.clear();
  }

  void JoinTables() {
    ASSERT_EQ(FinishPageIdTable(), EFI_SUCCESS);
    ASSERT_EQ(FinishVariableTable(), EFI_SUCCESS);
    ASSERT_EQ(FinishPageTable(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  }

  std::u16string StringOf(UINT16 id) {
    CHAR16* text = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)), id, nullptr);
    if (text == nullptr) return u"<none>";
    std::u16string result(text);
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }
  UINT16 AddString(const std::u16string& text) {
    return AddStringToAllLanguages(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)), text.c_str());
  }

  UINT64 handle_ = 0;
  LANGUAGE_ENTRY language_{};
  std::deque<std::vector<UINT8>> ifr_;
  std::vector<UINT32> pending_;
};
