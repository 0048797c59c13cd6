// A driver's form set, as OVMF's drivers publish theirs, loaded from the fake HII database and
// parsed into the tables; values edited in the cache reach the variable store on submit.

#include "engine/forms/parser/parser.h"

#include <functional>
#include <map>

#include "engine/core/ifr/ifr.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/security/password.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "string_ids.h"
#include "tests/host/engine/core/hii/language_list.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kDriverFormSet = {0x12345678, 0x1111, 0x2222, {3, 3, 3, 3, 3, 3, 3, 3}};
constexpr EFI_GUID kStoreGuid = {0x87654321, 0x4444, 0x5555, {6, 6, 6, 6, 6, 6, 6, 6}};
constexpr EFI_GUID kEngineStringsGuid = {0x5A5A5A5A, 0x1234, 0x4321, {9, 9, 9, 9, 9, 9, 9, 9}};

std::vector<UINT8> Guid(const EFI_GUID& guid) {
  const auto* bytes = reinterpret_cast<const UINT8*>(&guid);
  return std::vector<UINT8>(bytes, bytes + 16);
}
std::vector<UINT8> FormSet(const EFI_GUID& classGuid, const EFI_GUID& formSet = kDriverFormSet) {
  return Op(0x0E, Cat({Guid(formSet), U16(10), U16(11), {1}, Guid(classGuid)}), true);
}
std::vector<UINT8> VarStoreEfi(UINT16 id, const char* name, UINT16 size) {
  std::vector<UINT8> text(name, name + strlen(name) + 1);
  return Op(0x26, Cat({U16(id), Guid(kStoreGuid), {7, 0, 0, 0}, U16(size), text}));
}
std::vector<UINT8> Form(UINT16 id, UINT16 title) { return Op(0x01, Cat({U16(id), U16(title)}), true); }
std::vector<UINT8> OneOfOption(UINT16 text, UINT8 flags, UINT8 value) {
  return Op(0x09, Cat({U16(text), {flags, 0, value}}));
}
std::vector<UINT8> Default(UINT16 store, UINT8 value) { return Op(0x5B, Cat({U16(store), {0}, {value}})); }
std::vector<UINT8> Question1(UINT16 id, UINT16 varStore, UINT16 offset, UINT8 flags = 0) {
  return Question(id, varStore, offset, flags);
}
std::vector<UINT8> CheckBox(UINT16 id, UINT16 offset, UINT8 flags = 0) {
  return Op(0x06, Cat({Question1(id, 1, offset), {flags}}));
}
std::vector<UINT8> Ref(UINT16 id, UINT16 formId) { return Op(0x0F, Cat({Question1(id, 0, 0), U16(formId)})); }
std::vector<UINT8> Numeric(UINT16 id, UINT16 varStore, UINT16 offset) {
  return Op(0x07, Cat({Question1(id, varStore, offset), {0, 0, 100, 1}}), true);
}

std::vector<UINT8> FormsPackage(std::vector<UINT8> opcodes) {
  const UINT32 lengthAndType = static_cast<UINT32>(opcodes.size() + 4) | (0x02u << 24);
  std::vector<UINT8> package(4);
  memcpy(package.data(), &lengthAndType, 4);
  package.insert(package.end(), opcodes.begin(), opcodes.end());
  return package;
}

class ParserTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FreeTableBlocks();
    // The setup data fix the slots with a meaning of their own; drivers' variables follow.
    const UINT32 count = 30;
    setupVariables_.assign(4 + 4 * count + sizeof(VARIABLE_RECORD) * count, 0);
    memcpy(setupVariables_.data(), &count, 4);
    for (UINT32 i = 0; i < count; ++i) {
      const UINT32 offset = 4 + 4 * count + static_cast<UINT32>(sizeof(VARIABLE_RECORD)) * i;
      memcpy(setupVariables_.data() + 4 + 4 * i, &offset, 4);
      VARIABLE_RECORD record = {};
      record.Flags = VARIABLE_FLAG_INTERNAL;
      record.VarStoreId = 0x1000 + i;
      memcpy(setupVariables_.data() + offset, &record, sizeof(record));
    }
    gSetupVariableList = reinterpret_cast<OFFSET_LIST*>(setupVariables_.data());
    gTableBounds.VariableListSize = setupVariables_.size();
    RememberSetupTables();
    ResetTablesToSetupData();
  }
  void TearDown() override {
    IgnoreStatus(FreeFormSetTables());
    gEngineHiiHandle = nullptr;
    FormsTest::TearDown();
    gSetupVariableList = nullptr;
    gTableBounds = {};
    RememberSetupTables();
    ResetTablesToSetupData();
  }
  std::vector<UINT8> setupVariables_;

  // A driver's package list with the forms and their strings; its driver handle carries the
  // configuration access protocol.
  EFI_HII_HANDLE Publish(const std::vector<UINT8>& opcodes, const std::map<EFI_STRING_ID, std::u16string>& more = {}) {
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"}, {10, u"Driver Setup"}, {11, u"Help"}};
    strings.strings.insert(more.begin(), more.end());
    const auto list = WritePackageList(kDriverFormSet, {WriteStringPackage(strings), FormsPackage(opcodes)});
    ifr_.push_back(list);
    EFI_HII_HANDLE handle = nullptr;
    auto* database = firmware_.HiiDatabase().Protocol();
    EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &handle),
              EFI_SUCCESS);
    return handle;
  }

  // Every control of every page of the handle, in place (their defaults follow them).
  std::vector<const CONTROL_RECORD*> ControlsOf(EFI_HII_HANDLE handle) {
    std::vector<const CONTROL_RECORD*> controls;
    for (UINT32 n = 1; n < PageCount(); ++n) {
      const PAGE_RECORD* page = PageAt(n);
      if (page->Handle != reinterpret_cast<UINTN>(handle)) continue;
      for (UINT32 i = 0; i < page->ControlCount; ++i) controls.push_back(ControlAtOffset(page->ControlOffsets[i]));
    }
    return controls;
  }
};

// `listed`: a further check box on the first form, as a driver adds a row for something it
// made while setup runs.
std::vector<UINT8> DriverForms(bool listed = false) {
  return Cat({FormSet(kPlatformSetupFormSetGuid),
              VarStoreEfi(1, "DriverConfig", 4),
              Form(1, 20),
              OneOf(5, 0, true),
              OneOfOption(30, 0x10, 2),
              OneOfOption(31, 0x20, 3),
              End(),
              Op(0x0A, {}, true),
              Op(0x46),
              CheckBox(6, 1, 0x01),
              End(),
              listed ? CheckBox(10, 3) : std::vector<UINT8>{},
              Ref(7, 2),
              End(),
              Form(2, 21),
              Numeric(8, 1, 2),
              Default(0, 42),
              Default(0x20, 7),
              Op(0x11, U16(40), true),
              Op(0x47),
              End(),
              End(),
              Numeric(9, 0, 0),
              End(),
              End(),
              End()});
}

TEST_F(ParserTest, ADriversFormSetBecomesPagesControlsAndVariables) {
  firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
  EFI_HII_HANDLE handle = Publish(DriverForms());
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);

  ASSERT_EQ(PageCount(), 3u);  // the root page and the two forms
  EXPECT_EQ(PageAt(1)->FormId, 1);
  EXPECT_EQ(PageAt(2)->FormId, 2);
  EXPECT_EQ(PageAt(2)->ParentPage, 1);  // the REF on form 1 makes it the parent
  EXPECT_EQ(gDynamicFormSetCount, 1u);
  const auto dynamic = firmware_.Variables().Read(u"DynamicPageCount", kDynamicPageCountGuid);
  ASSERT_TRUE(dynamic.has_value());
  EXPECT_EQ(dynamic->data[0], 1);

  // The root page links to the form set's first page.
  CONTROL_RECORD* link = nullptr;
  const PAGE_RECORD* root = PageAt(0);
  ASSERT_EQ(root->ControlCount, 2u);  // the spacer entry and the link
  link = ControlAtOffset(root->ControlOffsets[1]);
  EXPECT_EQ(link->Type, CONTROL_TYPE_SUBMENU);
  EXPECT_EQ(link->DestinationPage, 1);

  const auto controls = ControlsOf(handle);
  ASSERT_EQ(controls.size(), 6u);
  const CONTROL_RECORD& oneOf = *controls[0];
  EXPECT_EQ(oneOf.Type, CONTROL_TYPE_POPUP);
  EXPECT_EQ(oneOf.QuestionId, 5);
  EXPECT_EQ(oneOf.DefaultSize, 1);
  EXPECT_EQ(oneOf.StandardDefault()[0], 2);
  EXPECT_EQ(oneOf.ManufacturingDefault()[0], 3);
  const VARIABLE_RECORD* store = GetVariableRecord(oneOf.VariableSlot);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Flags, VARIABLE_FLAG_EFI);
  EXPECT_EQ(store->Size, 4);
  EXPECT_EQ(memcmp(store->Name, u"DriverConfig", 24), 0);

  const CONTROL_RECORD& checkbox = *controls[1];
  EXPECT_EQ(checkbox.Type, CONTROL_TYPE_CHECKBOX);
  EXPECT_NE(checkbox.ConditionChain, 0u);  // inside the SUPPRESS_IF
  EXPECT_EQ(checkbox.StandardDefault()[0], 1);
  EXPECT_EQ(controls[2]->Type, CONTROL_TYPE_SUBMENU);
  EXPECT_EQ(controls[2]->DestinationPage, 2);

  const CONTROL_RECORD& numeric = *controls[3];
  EXPECT_EQ(numeric.StandardDefault()[0], 42);
  EXPECT_EQ(numeric.ManufacturingDefault()[0], 7);
  EXPECT_EQ(numeric.PerStoreDefaultCount, 2);
  EXPECT_EQ(controls[4]->Type, CONTROL_TYPE_INCONSISTENT_IF);
  EXPECT_EQ(controls[4]->QuestionId, 8);
  EXPECT_EQ(controls[4]->Opcode, 0u);

  // The values come from the store.
  UINT8 value = 0;
  ASSERT_EQ(ReadCachedValue(numeric.VariableSlot, 2, 1, &value, FALSE), EFI_SUCCESS);
  EXPECT_EQ(value, 5);
}

TEST_F(ParserTest, AQuestionWithoutStorageKeepsAPrivateValueThatIsNeverSaved) {
  firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
  EFI_HII_HANDLE handle = Publish(DriverForms());
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  const auto controls = ControlsOf(handle);
  const CONTROL_RECORD& orphan = *controls[5];
  ASSERT_EQ(orphan.QuestionId, 9);
  ASSERT_NE(orphan.VariableSlot, 0u);
  const VARIABLE_RECORD* own = GetVariableRecord(orphan.VariableSlot);
  EXPECT_NE(own->Flags & VARIABLE_FLAG_INTERNAL, 0u);

  const size_t before = firmware_.Variables().List().size();
  const UINT8 edited = 77;
  ASSERT_EQ(WriteCachedValue(orphan.VariableSlot, 0, 1, &edited), EFI_SUCCESS);
  ASSERT_EQ(SubmitPageValues(2), EFI_SUCCESS);
  ClearVisitedPages();
  EXPECT_EQ(firmware_.Variables().List().size(), before);
  UINT8 read = 0;
  ASSERT_EQ(ReadCachedValue(orphan.VariableSlot, 0, 1, &read, FALSE), EFI_SUCCESS);
  EXPECT_EQ(read, 77);
}

TEST_F(ParserTest, AnEditedValueIsWrittenToItsStoreOnSubmit) {
  firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
  EFI_HII_HANDLE handle = Publish(DriverForms());
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  const auto controls = ControlsOf(handle);
  const UINT8 edited = 9;
  ASSERT_EQ(WriteCachedValue(controls[3]->VariableSlot, 2, 1, &edited), EFI_SUCCESS);
  // Page 1 links to page 2, which links nowhere: both are written, each once.
  ASSERT_EQ(SubmitPageValues(1), EFI_SUCCESS);
  ClearVisitedPages();
  const auto stored = firmware_.Variables().Read(u"DriverConfig", kStoreGuid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data, (std::vector<UINT8>{1, 0, 9, 0}));
}

TEST_F(ParserTest, FormSetsOfOtherClassesAndBrokenPackagesAreLeftOut) {
  const EFI_GUID otherClass = {0xDEAD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  Publish(Cat({FormSet(otherClass), Form(1, 20), End(), End()}));
  // A package whose form never ends.
  Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20)}));
  // A zero-length opcode.
  Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20), {0x05, 0x00}, End(), End()}));
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  EXPECT_EQ(PageCount(), 1u);
  EXPECT_EQ(gDynamicFormSetCount, 0u);
  EXPECT_EQ(PageAt(0)->ControlCount, 0u);  // no root link either
}

TEST_F(ParserTest, AFormSetsEntryKeepsTheClassAndSubclassItsPagesAreFiledUnder) {
  const EFI_GUID extension = {0x0F0F0F0F, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const auto classOp = [&](UINT8 kind, UINT16 value) { return Op(0x5F, Cat({Guid(extension), {kind}, U16(value)})); };
  EFI_HII_HANDLE handle = Publish(Cat({FormSet(kPlatformSetupFormSetGuid), classOp(kClassExtension, 1),
                                       classOp(kSubClassExtension, 7), Form(1, 20), End(), End()}));
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  ASSERT_EQ(gFormSetEntries[0].Handle, reinterpret_cast<UINTN>(handle));
  EXPECT_EQ(gFormSetEntries[0].Class, 1u);
  EXPECT_EQ(gFormSetEntries[0].SubClass, 7u);
  // A page filed under the pair finds its form set again.
  const PAGE_ID_RECORD* id = GetPageIdRecord(PageAt(1)->PageIdIndex);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->SubClass, 7u);
  EXPECT_EQ(FindFormSetIndex(id, id->Class, id->SubClass, 1), 0u);
}

TEST_F(ParserTest, TheEighthRootLinkTakesTwoSpacers) {
  for (int i = 0; i < 9; ++i) Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20), End(), End()}));
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  // Nine links, each after one spacer, and one spacer more before the eighth.
  EXPECT_EQ(PageAt(0)->ControlCount, 9u * 2u + 1u);
}

}  // namespace

namespace {

// The routing's block-to-configuration answer: the request and the block as one hex number.
EFI_STATUS HexBlockToConfig(EFI_CONST_STRING request, const UINT8* block, UINTN size, EFI_STRING* config, EFI_STRING*) {
  std::u16string answer = std::u16string(request) + u"&VALUE=";
  static const char16_t kDigits[] = u"0123456789abcdef";
  for (UINTN i = size; i-- > 0;) {
    answer += kDigits[block[i] >> 4];
    answer += kDigits[block[i] & 15];
  }
  *config = static_cast<CHAR16*>(PoolAllocZero((answer.size() + 1) * 2));
  memcpy(*config, answer.data(), answer.size() * 2);
  return EFI_SUCCESS;
}

// A driver that answers callbacks as the test says and records what it was asked.
struct FakeDriver {
  EFI_HII_CONFIG_ACCESS_PROTOCOL protocol;
  std::vector<EFI_BROWSER_ACTION> actions;
  EFI_STATUS changingAnswer = EFI_SUCCESS;
  std::function<void(EFI_IFR_TYPE_VALUE*)> during;
  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
};
FakeDriver* gDriver = nullptr;
bool gDiscardingFrontEnd = false;

EFI_STATUS EFIAPI DriverCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION action, EFI_QUESTION_ID,
                                 UINT8, EFI_IFR_TYPE_VALUE* value, EFI_BROWSER_ACTION_REQUEST* request) {
  gDriver->actions.push_back(action);
  if (gDriver->during) gDriver->during(value);
  if (request != nullptr) *request = gDriver->request;
  return action == EFI_BROWSER_ACTION_CHANGING ? gDriver->changingAnswer : EFI_SUCCESS;
}
EFI_STATUS EFIAPI DriverExtract(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING, EFI_STRING*, EFI_STRING*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI DriverRoute(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING, EFI_STRING*) {
  return EFI_UNSUPPORTED;
}

class CallbackTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    driver_.protocol = {DriverExtract, DriverRoute, DriverCallback};
    gDriver = &driver_;
    firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
    // An interactive one-of on the driver's EFI store, and an interactive password on a
    // buffer store.
    handle_ = reinterpret_cast<UINTN>(
        Publish(Cat({FormSet(kPlatformSetupFormSetGuid), VarStoreEfi(1, "DriverConfig", 4), Form(1, 20),
                     Op(0x05, Cat({Question(5, 1, 0, ifr::kQuestionCallback), {0, 0, 9, 1}})),
                     Op(0x08, Cat({Question(6, 0, 0, ifr::kQuestionCallback), U16(0), U16(8)})), End(), End()})));
    EFI_HANDLE driver = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &driver_.protocol),
              EFI_SUCCESS);
    firmware_.HiiDatabase().Find(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)))->driver = driver;
    ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
    oneOf_ = *ControlAtOffset(PageAt(1)->ControlOffsets[0]);
    password_ = *ControlAtOffset(PageAt(1)->ControlOffsets[1]);
  }
  void TearDown() override {
    gDriver = nullptr;
    ParserTest::TearDown();
  }
  UINT8 Cached() {
    UINT8 value = 0;
    EXPECT_EQ(ReadCachedValue(oneOf_.VariableSlot, 0, 1, &value, FALSE), EFI_SUCCESS);
    return value;
  }
  FakeDriver driver_{};
  CONTROL_RECORD oneOf_{};
  CONTROL_RECORD password_{};
};

TEST_F(CallbackTest, ASuccessfulChangingIsFollowedByChanged) {
  SavePreviousValue(&oneOf_);
  const UINT8 edited = 4;
  ASSERT_EQ(WriteCachedValue(oneOf_.VariableSlot, 0, 1, &edited), EFI_SUCCESS);
  ASSERT_EQ(InvokeQuestionCallback(&oneOf_, 5, 0, CALLBACK_KIND_CHANGING), EFI_SUCCESS);
  EXPECT_EQ(driver_.actions,
            (std::vector<EFI_BROWSER_ACTION>{EFI_BROWSER_ACTION_CHANGING, EFI_BROWSER_ACTION_CHANGED}));
  EXPECT_EQ(Cached(), 4);
}

// A driver that answers with a discard request had the stored values put back while it was
// asked: what it left in its value must not be written over them.
TEST_F(CallbackTest, AValueLeftWithADiscardRequestIsNotWrittenBack) {
  driver_.during = [](EFI_IFR_TYPE_VALUE* value) { value->u8 = 3; };
  for (const bool discarded : {true, false}) {
    driver_.request = 7;
    // The front end's handling of the discard request, as far as the engine sees it.
    gFrontEnd.ProcessActionRequest = [](UINTN request) -> EFI_STATUS {
      if (request == 7 && gDiscardingFrontEnd) gChangedByAction = 1;
      return EFI_SUCCESS;
    };
    gDiscardingFrontEnd = discarded;
    const UINT8 stored = 1;
    ASSERT_EQ(WriteCachedValue(oneOf_.VariableSlot, 0, 1, &stored), EFI_SUCCESS);
    SavePreviousValue(&oneOf_);
    EXPECT_EQ(InvokeQuestionCallback(&oneOf_, 5, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
    EXPECT_EQ(Cached(), discarded ? 1 : 3) << discarded;
  }
  gFrontEnd.ProcessActionRequest = nullptr;
  gChangedByAction = 0;
}

TEST_F(CallbackTest, ADriverMayFillItsWholeValue) {
  // UEFI's value is 24 bytes; a driver that clears or fills all of it stays inside the buffer.
  driver_.during = [](EFI_IFR_TYPE_VALUE* value) { memset(value, 0, sizeof(*value)); };
  SavePreviousValue(&oneOf_);
  EXPECT_EQ(InvokeQuestionCallback(&oneOf_, 5, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  EXPECT_EQ(InvokeActionCallback(&oneOf_, 5), EFI_SUCCESS);
}

TEST_F(CallbackTest, UnsupportedFromChangingKeepsTheEditOfAnotherDriversForm) {
  // The platform's own form set is another one: this driver's answer means "use the value".
  gPlatformFormSetHandle = 0x9999;
  driver_.changingAnswer = EFI_UNSUPPORTED;
  SavePreviousValue(&oneOf_);
  const UINT8 edited = 6;
  ASSERT_EQ(WriteCachedValue(oneOf_.VariableSlot, 0, 1, &edited), EFI_SUCCESS);
  EXPECT_EQ(InvokeQuestionCallback(&oneOf_, 5, 0, CALLBACK_KIND_CHANGING), EFI_SUCCESS);
  EXPECT_EQ(driver_.actions.back(), EFI_BROWSER_ACTION_CHANGED);
  EXPECT_EQ(Cached(), 6);

  // For the platform's own form set the answer stays a refusal and the old value stays.
  gPlatformFormSetHandle = handle_;
  driver_.actions.clear();
  SavePreviousValue(&oneOf_);
  const UINT8 refused = 8;
  ASSERT_EQ(WriteCachedValue(oneOf_.VariableSlot, 0, 1, &refused), EFI_SUCCESS);
  EXPECT_EQ(InvokeQuestionCallback(&oneOf_, 5, 0, CALLBACK_KIND_CHANGING), EFI_UNSUPPORTED);
  EXPECT_EQ(driver_.actions, (std::vector<EFI_BROWSER_ACTION>{EFI_BROWSER_ACTION_CHANGING}));
  EXPECT_EQ(Cached(), 6);
  gPlatformFormSetHandle = 0;
}

TEST_F(CallbackTest, ATypedPasswordLeavesNoTextInTheFormSetsStrings) {
  EFI_STRING_ID seen = 0;
  std::u16string textSeen;
  driver_.during = [&](EFI_IFR_TYPE_VALUE* value) {
    memcpy(&seen, value->raw, sizeof(seen));
    textSeen = StringOf(seen);
  };
  const CHAR16 typed[8] = u"secret";
  ASSERT_EQ(WriteCachedValueSilently(password_.VariableSlot, 0, 14, typed), EFI_SUCCESS);
  ASSERT_EQ(InvokeQuestionCallback(&password_, 6, 0, CALLBACK_KIND_CHANGING), EFI_SUCCESS);
  EXPECT_EQ(textSeen, u"secret");  // the driver reads the text during its callback
  EXPECT_EQ(StringOf(seen), u"");  // and afterwards it is gone
}

TEST_F(CallbackTest, AnEncodedPasswordKeepsTheDriversAnswerEncodedOnce) {
  // The password on the password variable, whose fields hold encoded text.
  CONTROL_RECORD encoded = password_;
  encoded.VariableSlot = slot::kPasswords;
  const auto field = [](const char16_t* text) {
    std::vector<UINT8> bytes(16 + 2);
    memcpy(bytes.data(), text, std::char_traits<char16_t>::length(text) * 2);
    EncodePasswordHook(reinterpret_cast<CHAR16*>(bytes.data()), 16);
    bytes.resize(16);
    return bytes;
  };
  const auto cached = [&] {
    std::vector<UINT8> bytes(16);
    EXPECT_EQ(ReadCachedValue(slot::kPasswords, 0, 16, bytes.data(), FALSE), EFI_SUCCESS);
    return bytes;
  };
  ASSERT_EQ(WriteCachedValueSilently(slot::kPasswords, 0, 16, field(u"old").data()), EFI_SUCCESS);

  // As the password dialog stores a new password: the typed text and the old value are kept
  // for the driver, the encoded text goes into the cache, and the driver is asked.
  SavePreviousPassword(&encoded, u"new");
  SavePreviousValue(&encoded);
  ASSERT_EQ(WriteCachedValueSilently(slot::kPasswords, 0, 16, field(u"new").data()), EFI_SUCCESS);
  std::u16string seen;
  driver_.during = [&](EFI_IFR_TYPE_VALUE* value) {
    EFI_STRING_ID id = 0;
    memcpy(&id, value->raw, sizeof(id));
    if (seen.empty()) seen = StringOf(id);
  };
  ASSERT_EQ(InvokeQuestionCallback(&encoded, 6, 0, CALLBACK_KIND_CHANGING), EFI_SUCCESS);
  EXPECT_EQ(seen, u"new");  // the driver decides on the text as typed
  EXPECT_EQ(cached(), field(u"new"));

  // Handed over in its stored form, the password comes back unchanged, not encoded twice.
  ASSERT_EQ(InvokeQuestionCallback(&encoded, 6, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  EXPECT_EQ(cached(), field(u"new"));
}

TEST_F(CallbackTest, BrowserCallbackWithoutAGuidServesTheCallingFormSetsStore) {
  // The password question has no storage: its callback's request must not reach slot 0.
  firmware_.ConfigRouting().blockToConfig = HexBlockToConfig;
  EFI_STATUS seen = EFI_SUCCESS;
  UINTN size = 0;
  driver_.during = [&](EFI_IFR_TYPE_VALUE*) {
    seen = gFormBrowser2.BrowserCallback(&gFormBrowser2, &size, nullptr, TRUE, nullptr, nullptr);
  };
  ASSERT_EQ(InvokeQuestionCallback(&password_, 6, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  // The form set has only an EFI store, which the browser does not serve: nothing is found
  // rather than slot 0's variable.
  EXPECT_EQ(seen, EFI_NOT_FOUND);
}

}  // namespace

namespace {

// A form set whose buffer store is the setup data's slot 0, with a question on it and a
// password without storage.
class BufferStoreCallbackTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    VARIABLE_RECORD setup = {};
    setup.Guid = kStoreGuid;
    memcpy(setup.Name, u"Setup", 10);
    setup.Size = 4;
    UINT32 offset = 0;
    memcpy(&offset, setupVariables_.data() + 4, 4);
    memcpy(setupVariables_.data() + offset, &setup, sizeof(setup));
    ResetTablesToSetupData();
    driver_.protocol = {DriverExtract, DriverRoute, DriverCallback};
    gDriver = &driver_;
    firmware_.ConfigRouting().blockToConfig = HexBlockToConfig;
    std::vector<UINT8> name = {'S', 'e', 't', 'u', 'p', 0};
    handle_ = reinterpret_cast<UINTN>(
        Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Op(0x24, Cat({Guid(kStoreGuid), U16(2), U16(4), name})),
                     Form(1, 20), Op(0x05, Cat({Question(5, 2, 1, ifr::kQuestionCallback), {0, 0, 9, 1}})),
                     Op(0x08, Cat({Question(6, 0, 0, ifr::kQuestionCallback), U16(0), U16(8)})), End(), End()})));
    EFI_HANDLE driver = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &driver_.protocol),
              EFI_SUCCESS);
    // Configuration strings name the driver by its device path.
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&driver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_), EFI_SUCCESS);
    firmware_.HiiDatabase().Find(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)))->driver = driver;
    ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
    oneOf_ = *ControlAtOffset(PageAt(1)->ControlOffsets[0]);
    password_ = *ControlAtOffset(PageAt(1)->ControlOffsets[1]);
    ASSERT_EQ(oneOf_.VariableSlot, 0u);
    const UINT8 stored[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(WriteCachedValueSilently(0, 0, 4, stored), EFI_SUCCESS);
  }
  void TearDown() override {
    gDriver = nullptr;
    ParserTest::TearDown();
  }
  // What BrowserCallback without a GUID answers from inside the control's callback.
  std::u16string RetrievedFrom(const CONTROL_RECORD& control) {
    std::u16string answer;
    driver_.during = [&](EFI_IFR_TYPE_VALUE*) {
      CHAR16 text[128] = {};
      UINTN size = sizeof(text);
      if (gFormBrowser2.BrowserCallback(&gFormBrowser2, &size, text, TRUE, nullptr, nullptr) == EFI_SUCCESS) {
        answer = text;
      }
    };
    EXPECT_EQ(InvokeQuestionCallback(&control, control.QuestionId, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
    driver_.during = nullptr;
    return answer;
  }
  FakeDriver driver_{};
  UINT8 path_[4] = {0x7F, 0xFF, 4, 0};
  CONTROL_RECORD oneOf_{};
  CONTROL_RECORD password_{};
};

TEST_F(BufferStoreCallbackTest, BrowserCallbackWithoutAGuidServesTheCallersStore) {
  // A question on slot 0 reads its own store, and so does the password, which has no storage.
  EXPECT_EQ(RetrievedFrom(oneOf_), u"OFFSET=0&WIDTH=4&VALUE=44332211");
  EXPECT_EQ(RetrievedFrom(password_), u"OFFSET=0&WIDTH=4&VALUE=44332211");

  // A write without a GUID lands in that store.
  driver_.during = [&](EFI_IFR_TYPE_VALUE*) {
    CHAR16 text[] = u"OFFSET=0&WIDTH=4&VALUE=01020304";
    UINTN size = sizeof(text);
    EXPECT_EQ(gFormBrowser2.BrowserCallback(&gFormBrowser2, &size, text, FALSE, nullptr, nullptr), EFI_SUCCESS);
  };
  ASSERT_EQ(InvokeQuestionCallback(&password_, 6, 0, CALLBACK_KIND_RETRIEVE), EFI_SUCCESS);
  UINT8 bytes[4] = {};
  ASSERT_EQ(ReadCachedValue(0, 0, 4, bytes, FALSE), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(bytes, bytes + 4), (std::vector<UINT8>{4, 3, 2, 1}));
}

}  // namespace

namespace {

class SaveTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
    // Another driver's store comes first among the slots.
    firmware_.Variables().Write(u"OtherConfig", kStoreGuid, 7, {8});
    Publish(Cat({FormSet(kPlatformSetupFormSetGuid), VarStoreEfi(1, "OtherConfig", 1), Form(1, 20), OneOf(3, 0), End(),
                 End()}));
    handle_ = reinterpret_cast<UINTN>(Publish(DriverForms()));
    ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
    ASSERT_EQ(LoadDefaultsCaches(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
    for (UINT32 n = 1; n < PageCount() && numeric_ == nullptr; ++n) {
      for (UINT32 i = 0; i < PageAt(n)->ControlCount; ++i) {
        const CONTROL_RECORD* control = ControlAtOffset(PageAt(n)->ControlOffsets[i]);
        if (control->QuestionId == 8 && control->Type == CONTROL_TYPE_NUMERIC) numeric_ = control;
      }
    }
    ASSERT_NE(numeric_, nullptr);
  }
  void TearDown() override {
    gResetRequired = 0;
    gChangesSaved = 0;
    ParserTest::TearDown();
  }
  std::vector<UINT8> Stored() { return firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data; }
  const CONTROL_RECORD* numeric_ = nullptr;
};

TEST_F(SaveTest, DefaultsCoverOnlyEachControlsOwnBytes) {
  // The numeric's standard default is 42 at offset 2; the one-of's is 2 at offset 0; the
  // checkbox's is 1 at offset 1; byte 3 belongs to no control.
  const UINT8 edited[4] = {9, 9, 9, 9};
  ASSERT_EQ(WriteCachedValueSilently(numeric_->VariableSlot, 0, 4, edited), EFI_SUCCESS);
  LoadValuesFromCache(gStandardDefaults, nullptr);
  UINT8 bytes[4] = {};
  ASSERT_EQ(ReadCachedValue(numeric_->VariableSlot, 0, 4, bytes, FALSE), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(bytes, bytes + 4), (std::vector<UINT8>{2, 1, 42, 9}));
  EXPECT_EQ(gResetRequired, 1);
  EXPECT_EQ(Stored(), (std::vector<UINT8>{1, 0, 5, 0}));  // nothing reaches the store yet
}

TEST_F(SaveTest, SavingWritesEveryStoreAndDiscardingRereadsThem) {
  const UINT8 edited = 33;
  ASSERT_EQ(WriteCachedValue(numeric_->VariableSlot, 2, 1, &edited), EFI_SUCCESS);
  EXPECT_TRUE(SaveChanges(nullptr));
  EXPECT_EQ(Stored(), (std::vector<UINT8>{1, 0, 33, 0}));

  const UINT8 again = 44;
  ASSERT_EQ(WriteCachedValue(numeric_->VariableSlot, 2, 1, &again), EFI_SUCCESS);
  EXPECT_EQ(DiscardChanges(FALSE), 0u);
  UINT8 value = 0;
  ASSERT_EQ(ReadCachedValue(numeric_->VariableSlot, 2, 1, &value, FALSE), EFI_SUCCESS);
  EXPECT_EQ(value, 33);
}

TEST_F(SaveTest, AFailedWriteMakesTheSaveFailButEveryStoreIsTried) {
  const UINT8 edited = 55;
  ASSERT_EQ(WriteCachedValue(numeric_->VariableSlot, 2, 1, &edited), EFI_SUCCESS);
  // The first write fails; the driver's store comes later and is still written.
  firmware_.Variables().FailNthWrite(1, EFI_DEVICE_ERROR);
  const UINTN before = firmware_.Variables().WritesAttempted();
  EXPECT_FALSE(SaveChanges(nullptr));
  EXPECT_GT(firmware_.Variables().WritesAttempted() - before, 1u);
  EXPECT_EQ(Stored(), (std::vector<UINT8>{1, 0, 55, 0}));
}

TEST_F(SaveTest, AQuestionThatIsNotAnsweredSavesNothing) {
  const UINT8 edited = 66;
  ASSERT_EQ(WriteCachedValue(numeric_->VariableSlot, 2, 1, &edited), EFI_SUCCESS);
  const auto* question = reinterpret_cast<const MESSAGE_BOX_DESCRIPTOR*>(&edited);
  EXPECT_FALSE(SaveChanges(question));
  EXPECT_EQ(Stored(), (std::vector<UINT8>{1, 0, 5, 0}));
}

// The board's buffer store "Setup" is slot 0 of the setup data; its form set belongs to the board
// and the driver's form set shows a level on its own store.
class SendFormSaveTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    VARIABLE_RECORD setup = {};
    setup.Guid = kStoreGuid;
    memcpy(setup.Name, u"Setup", 10);
    setup.Size = 4;
    UINT32 offset = 0;
    memcpy(&offset, setupVariables_.data() + 4, 4);
    memcpy(setupVariables_.data() + offset, &setup, sizeof(setup));
    ResetTablesToSetupData();
    firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
    std::vector<UINT8> name = {'S', 'e', 't', 'u', 'p', 0};
    board_ = Publish(
        Cat({FormSet(kPlatformSetupFormSetGuid, kBoardForms), Op(0x24, Cat({Guid(kStoreGuid), U16(2), U16(4), name})),
             Form(1, 20), Op(0x05, Cat({Question(5, 2, 1), {0, 0, 9, 1}})), End(), End()}));
    driver_ = Publish(DriverForms());
    // The board's driver is there to take its store, named by its device path.
    EFI_HANDLE boardDriver = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&boardDriver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_), EFI_SUCCESS);
    firmware_.HiiDatabase().Find(board_)->driver = boardDriver;
    firmware_.ConfigRouting().routeConfig = [this](EFI_CONST_STRING configuration, EFI_STRING* progress) {
      routed_.emplace_back(configuration);
      *progress = const_cast<EFI_STRING>(configuration) + routed_.back().size();
      return EFI_SUCCESS;
    };
  }
  void TearDown() override {
    gSendFormHandles = nullptr;
    gSendFormHandleCount = 0;
    ForgetStoredValues();
    ParserTest::TearDown();
  }
  // Setup entry over the forms loaded, then the level changed and a byte of "Setup" changed
  // as the board's save-time handlers change it; answers whether the save went through.
  bool EditAndSave() {
    EXPECT_EQ(LoadFormSetTables(), EFI_SUCCESS);
    EXPECT_EQ(LoadDefaultsCaches(), EFI_SUCCESS);
    EXPECT_EQ(BuildVariableCache(&gStandardDefaults), EFI_SUCCESS);
    RememberStoredValues();
    const CONTROL_RECORD* level = nullptr;
    for (const CONTROL_RECORD* control : ControlsOf(driver_)) {
      if (control->QuestionId == 8 && control->Type == CONTROL_TYPE_NUMERIC) level = control;
    }
    EXPECT_NE(level, nullptr);
    if (level == nullptr) return false;
    const UINT8 edited = 33;
    EXPECT_EQ(WriteCachedValue(level->VariableSlot, 2, 1, &edited), EFI_SUCCESS);
    const UINT8 adjusted = 2;
    EXPECT_EQ(WriteCachedValueSilently(0, 1, 1, &adjusted), EFI_SUCCESS);
    return SaveChanges(nullptr) == TRUE;
  }
  static constexpr EFI_GUID kBoardForms = {0x0B0A0D00, 0x1111, 0x2222, {4, 4, 4, 4, 4, 4, 4, 4}};
  EFI_HII_HANDLE board_ = nullptr;
  EFI_HII_HANDLE driver_ = nullptr;
  UINT8 path_[4] = {0x7F, 0xFF, 4, 0};
  std::vector<std::u16string> routed_;
};

// Under another driver's SendForm only its forms are loaded: "Setup" has no form set, so
// nothing read it and nothing can route it. The save writes the caller's store and leaves
// the board's alone instead of failing on it.
TEST_F(SendFormSaveTest, UnderSendFormTheCallersStoreIsSavedAndTheBoardsIsLeftAlone) {
  gSendFormHandles = &driver_;
  gSendFormHandleCount = 1;
  EXPECT_TRUE(EditAndSave());
  EXPECT_EQ(firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data, (std::vector<UINT8>{1, 0, 33, 0}));
  EXPECT_TRUE(routed_.empty());
}

// With the board's forms loaded the same change of "Setup" is routed to its driver.
TEST_F(SendFormSaveTest, WithTheBoardsFormsLoadedItsStoreIsRouted) {
  EXPECT_TRUE(EditAndSave());
  EXPECT_EQ(firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data, (std::vector<UINT8>{1, 0, 33, 0}));
  ASSERT_EQ(routed_.size(), 1u);
  EXPECT_NE(routed_[0].find(u"&VALUE="), std::u16string::npos);
}

}  // namespace

#include "engine/forms/loading/notifications.h"

namespace {

class DynamicFormSetTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
    first_ = Publish(DriverForms());
    ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  }
  void Queue(EFI_HII_HANDLE handle, UINT64 type) {
    UINTN size = 0;
    UINT8* package = type == kNotifyRemovePackage ? nullptr : ExportFormsPackage(handle, &size);
    ASSERT_EQ(QueuePackageNotification(reinterpret_cast<UINTN>(handle), type, package, size), EFI_SUCCESS);
  }
  UINT64 DynamicPageCount() {
    UINT64 count = 0;
    memcpy(&count, firmware_.Variables().Read(u"DynamicPageCount", kDynamicPageCountGuid)->data.data(), 8);
    return count;
  }
  UINT32 PagesOf(EFI_HII_HANDLE handle) {
    UINT32 pages = 0;
    for (UINT32 n = 1; n < PageCount(); ++n) pages += PageAt(n)->Handle == reinterpret_cast<UINTN>(handle);
    return pages;
  }
  UINT16 PageOf(EFI_HII_HANDLE handle, UINT16 formId) {
    for (UINT32 n = 1; n < PageCount(); ++n) {
      if (PageAt(n)->Handle == reinterpret_cast<UINTN>(handle) && PageAt(n)->FormId == formId)
        return static_cast<UINT16>(n);
    }
    return 0;
  }
  // The driver's forms as its update leaves them: the old package goes, the new one comes.
  void Update(const std::vector<UINT8>& opcodes) {
    Queue(first_, kNotifyRemovePackage);
    const auto package = FormsPackage(opcodes);
    auto* copy = static_cast<UINT8*>(PoolAlloc(package.size()));
    memcpy(copy, package.data(), package.size());
    ASSERT_EQ(QueuePackageNotification(reinterpret_cast<UINTN>(first_), kNotifyAddPackage, copy, package.size()),
              EFI_SUCCESS);
  }
  // The form set's link on the root page.
  const CONTROL_RECORD* RootLinkOf(EFI_HII_HANDLE handle) {
    const PAGE_RECORD* root = PageAt(0);
    for (UINT32 i = 0; i < root->ControlCount; ++i) {
      const CONTROL_RECORD* link = ControlAtOffset(root->ControlOffsets[i]);
      if (link->Handle == reinterpret_cast<UINTN>(handle) && link->Type == CONTROL_TYPE_SUBMENU) return link;
    }
    return nullptr;
  }
  // Form 1's link to form 2.
  const CONTROL_RECORD* LinkOnFirstForm() {
    const PAGE_RECORD* page = PageAt(PageOf(first_, 1));
    for (UINT32 i = 0; i < page->ControlCount; ++i) {
      const CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
      if (control->Type == CONTROL_TYPE_SUBMENU) return control;
    }
    return nullptr;
  }
  EFI_HII_HANDLE first_ = nullptr;
};

TEST_F(DynamicFormSetTest, AFormSetArrivesAndGoes) {
  EFI_HII_HANDLE second = Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20), End(), End()}));
  Queue(second, kNotifyNewPackageList);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(PagesOf(second), 1u);
  EXPECT_EQ(PagesOf(first_), 2u);
  EXPECT_EQ(DynamicPageCount(), 2u);

  Queue(second, kNotifyRemovePackage);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(PagesOf(second), 0u);
  EXPECT_EQ(DynamicPageCount(), 1u);
  // Removing what is already gone changes nothing, and the count never drops below 0.
  Queue(second, kNotifyRemovePackage);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(DynamicPageCount(), 1u);
}

TEST_F(DynamicFormSetTest, TheQueueCoalescesToEachHandlesNetChange) {
  // A known form set removed and published again is rebuilt from its newest forms.
  Queue(first_, kNotifyRemovePackage);
  Queue(first_, kNotifyAddPackage);
  // A form set that came and went before the queue was applied leaves no trace.
  EFI_HII_HANDLE passing = Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20), End(), End()}));
  Queue(passing, kNotifyNewPackageList);
  Queue(passing, kNotifyRemovePackage);
  ASSERT_EQ(CoalescePackageNotifications(), EFI_SUCCESS);
  ASSERT_EQ(gPackageNotifyQueue.Count, 1u);
  EXPECT_EQ(gPackageNotifyQueue.Oldest->Handle, reinterpret_cast<UINTN>(first_));
  EXPECT_EQ(gPackageNotifyQueue.Oldest->Type, kNotifyAddPackage);

  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(PagesOf(first_), 2u);
  EXPECT_EQ(PagesOf(passing), 0u);
  EXPECT_EQ(DynamicPageCount(), 1u);
  EXPECT_EQ(gPackageNotifyQueue.Count, 0u);
}

TEST_F(DynamicFormSetTest, ARebuiltFormSetTakesBackItsRootLinkAndPrivateRecords) {
  // Question 9 has no storage: its value lives in a record of its own.
  const UINT32 orphan = ControlsOf(first_)[5]->VariableSlot;
  const UINT8 kept = 77;
  ASSERT_EQ(WriteCachedValueSilently(orphan, 0, 1, &kept), EFI_SUCCESS);
  const UINT32 variables = VariableCount();
  const UINT32 rootEntries = PageAt(0)->ControlCount;
  for (int round = 0; round < 3; ++round) {
    Update(DriverForms(round == 2));
    ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
    EXPECT_EQ(VariableCount(), variables) << "round " << round;
    EXPECT_EQ(PageAt(0)->ControlCount, rootEntries) << "round " << round;
  }
  // The links follow the forms to their new pages.
  const UINT16 first = PageOf(first_, 1);
  const UINT16 second = PageOf(first_, 2);
  EXPECT_EQ(PageAt(second)->ParentPage, first);
  ASSERT_NE(LinkOnFirstForm(), nullptr);
  EXPECT_EQ(LinkOnFirstForm()->DestinationPage, second);
  ASSERT_NE(RootLinkOf(first_), nullptr);
  EXPECT_EQ(RootLinkOf(first_)->DestinationPage, first);
  // The question keeps its record and its value.
  const CONTROL_RECORD* question = nullptr;
  for (const CONTROL_RECORD* control : ControlsOf(first_)) {
    if (control->QuestionId == 9 && control->Type == CONTROL_TYPE_NUMERIC) question = control;
  }
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->VariableSlot, orphan);
  UINT8 value = 0;
  ASSERT_EQ(ReadCachedValue(orphan, 0, 1, &value, FALSE), EFI_SUCCESS);
  EXPECT_EQ(value, kept);
}

// A form that comes back with as many controls keeps its page number, so the front end keeps
// its page; one whose controls changed is a new page, and a form after it still takes its own.
TEST_F(DynamicFormSetTest, ARebuiltFormSetKeepsThePageNumbersOfItsUnchangedForms) {
  const UINT16 first = PageOf(first_, 1);
  const UINT16 second = PageOf(first_, 2);
  const UINT32 pages = PageCount();
  Update(DriverForms());
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(PageOf(first_, 1), first);
  EXPECT_EQ(PageOf(first_, 2), second);
  EXPECT_EQ(PageCount(), pages);
  EXPECT_EQ(PageAt(second)->ParentPage, first);
  EXPECT_EQ(LinkOnFirstForm()->DestinationPage, second);
  EXPECT_EQ(RootLinkOf(first_)->DestinationPage, first);
  for (const CONTROL_RECORD* control : ControlsOf(first_)) {
    EXPECT_TRUE(control->PageNumber == first || control->PageNumber == second) << control->QuestionId;
  }

  Update(DriverForms(true));
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  const UINT16 grown = PageOf(first_, 1);
  EXPECT_EQ(grown, pages);
  EXPECT_EQ(PageOf(first_, 2), second);
  EXPECT_EQ(PageCount(), pages + 1);
  EXPECT_EQ(PageAt(second)->ParentPage, grown);
  EXPECT_EQ(LinkOnFirstForm()->DestinationPage, second);
  EXPECT_EQ(RootLinkOf(first_)->DestinationPage, grown);
}

// The front end as the engine sees it: form pages that hold page records, and the page shown.
struct FakeFrontEnd {
  UINT16 shownPage = 0;
  const PAGE_RECORD* held = nullptr;  // the shown page's record, as a form-page node holds it
  UINT16 heldFormId = 0;
  UINT32 rebinds = 0;
  std::vector<UINT16> shown;
};
FakeFrontEnd gFake;

EFI_STATUS FakeRebind() {
  // Still the old record: reading it must be safe until the front end has moved on.
  gFake.heldFormId = gFake.held->FormId;
  gFake.held = PageAt(gFake.shownPage);
  ++gFake.rebinds;
  return EFI_SUCCESS;
}
EFI_STATUS FakeShow(UINT16 pageNumber) {
  gFake.shown.push_back(pageNumber);
  gFake.shownPage = pageNumber;
  gFake.held = PageAt(pageNumber);
  return EFI_SUCCESS;
}
EFI_STATUS FakeShown(UINT16* pageNumber) {
  *pageNumber = gFake.shownPage;
  return EFI_SUCCESS;
}

class FrontEndFollowsTest : public DynamicFormSetTest {
 protected:
  void SetUp() override {
    DynamicFormSetTest::SetUp();
    gFake = {};
    saved_ = gFrontEnd;
    gFrontEnd.RebindFormPages = FakeRebind;
    gFrontEnd.ShowFormPage = FakeShow;
    gFrontEnd.ShownFormPage = FakeShown;
    gFake.shownPage = PageOf(first_, 1);
    gFake.held = PageAt(gFake.shownPage);
  }
  void TearDown() override {
    gFrontEnd = saved_;
    DynamicFormSetTest::TearDown();
  }
  FRONT_END_CALLS saved_;
};

TEST_F(FrontEndFollowsTest, TheShownPageOfARebuiltFormSetIsShownAgainWithItsNewRow) {
  const UINT32 controls = PageAt(gFake.shownPage)->ControlCount;
  Update(DriverForms(true));
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  const UINT16 rebuilt = PageOf(first_, 1);
  ASSERT_NE(rebuilt, 0);
  EXPECT_EQ(PageAt(rebuilt)->ControlCount, controls + 1);
  EXPECT_GE(gFake.rebinds, 1u);
  EXPECT_EQ(gFake.heldFormId, 1);
  // The form, not the old page number, decides what is shown again.
  EXPECT_EQ(gFake.shown, std::vector<UINT16>{rebuilt});
}

TEST_F(FrontEndFollowsTest, APageWhoseFormSetIsGoneGivesWayToTheDefaultParent) {
  // A page the front end does not show stays where it is.
  gFake.shownPage = 0;
  gFake.held = PageAt(0);
  EFI_HII_HANDLE other = Publish(Cat({FormSet(kPlatformSetupFormSetGuid), Form(1, 20), End(), End()}));
  Queue(other, kNotifyNewPackageList);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  Queue(other, kNotifyRemovePackage);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_TRUE(gFake.shown.empty());

  gFake.shownPage = PageOf(first_, 2);
  gFake.held = PageAt(gFake.shownPage);
  Queue(first_, kNotifyRemovePackage);
  ASSERT_EQ(ApplyPackageNotifications(), EFI_SUCCESS);
  EXPECT_EQ(gFake.shown, std::vector<UINT16>{gDefaultParentPage});
}
}  // namespace

namespace {

TEST_F(ParserTest, ALinkIntoAnotherFormSetFindsItsPageByGuid) {
  firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
  Publish(DriverForms());
  const EFI_GUID other = {0xABCDEF01, 0x7777, 0x8888, {9, 9, 9, 9, 9, 9, 9, 9}};
  // REF3: form 2 of the driver's form set, question 8 there.
  const auto ref3 = Op(0x0F, Cat({Question(20, 0, 0), U16(2), U16(8), Guid(kDriverFormSet)}));
  Publish(Cat({FormSet(kPlatformSetupFormSetGuid, other), Form(1, 20), ref3, End(), End()}));
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  ASSERT_EQ(PageCount(), 4u);
  const CONTROL_RECORD* link = ControlAtOffset(PageAt(3)->ControlOffsets[0]);
  ASSERT_EQ(link->Type, CONTROL_TYPE_SUBMENU);
  EXPECT_EQ(link->DestinationPage, 2);
  EXPECT_EQ(link->RefQuestionId, 8);
  EXPECT_EQ(PageAt(2)->ParentPage, 3);
}

}  // namespace

namespace {

// The message boxes that the POST services were asked to show, as title and text.
std::vector<std::pair<std::u16string, std::u16string>> gBoxes;
EFI_STATUS EFIAPI RecordMessageBox(const CHAR16* title, const CHAR16* message, UINT32, UINT8*) {
  gBoxes.emplace_back(title, message);
  return EFI_SUCCESS;
}

TEST_F(ParserTest, ANoSubmitConditionThatHoldsRefusesTheSave) {
  StringPackage engine;
  engine.language = "en-US";
  engine.languageName = 1;
  engine.strings = {
      {1, u"English"}, {Str::InconsistencyError, u"Inconsistency error"}, {Str::SubmitError, u"Submit error"}};
  const auto engineList = WritePackageList(kEngineStringsGuid, {WriteStringPackage(engine)});
  auto* database = firmware_.HiiDatabase().Protocol();
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(engineList.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  POST_SERVICES_PROTOCOL services = {};
  services.ShowMessageBox = RecordMessageBox;
  EFI_HANDLE servicesHandle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&servicesHandle, &POST_SERVICES_PROTOCOL::kGuid, &services),
            EFI_SUCCESS);
  gBoxes.clear();

  firmware_.Variables().Write(u"DriverConfig", kStoreGuid, 7, {1, 0, 5, 0});
  // Question 8 may not be submitted while it holds 9, and is inconsistent while it holds 7.
  const auto noSubmit = Cat({Op(0x10, U16(41), true), Op(0x12, Cat({U16(8), U16(9)})), End()});
  const auto inconsistent = Cat({Op(0x11, U16(42), true), Op(0x12, Cat({U16(8), U16(7)})), End()});
  Publish(Cat({FormSet(kPlatformSetupFormSetGuid), VarStoreEfi(1, "DriverConfig", 4), Form(1, 20), Numeric(8, 1, 2),
               noSubmit, inconsistent, End(), End(), End()}),
          {{41, u"Nine is not allowed"}, {42, u"Seven does not fit"}});
  ASSERT_EQ(LoadFormSetTables(), EFI_SUCCESS);
  const CONTROL_RECORD* numeric = ControlAtOffset(PageAt(1)->ControlOffsets[0]);
  EXPECT_FALSE(ReportNoSubmitControl());
  EXPECT_FALSE(ReportInconsistentControl(PageAt(1)));
  EXPECT_TRUE(gBoxes.empty());
  const UINT8 odd = 7;
  ASSERT_EQ(WriteCachedValue(numeric->VariableSlot, 2, 1, &odd), EFI_SUCCESS);
  EXPECT_TRUE(ReportInconsistentControl(PageAt(1)));
  const UINT8 blocked = 9;
  ASSERT_EQ(WriteCachedValue(numeric->VariableSlot, 2, 1, &blocked), EFI_SUCCESS);
  EXPECT_TRUE(ReportNoSubmitControl());
  EXPECT_FALSE(SaveChanges(nullptr));
  // The user is told why, with the check's own text.
  using Box = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(gBoxes, (std::vector<Box>{{u"Inconsistency error", u"Seven does not fit"},
                                      {u"Submit error", u"Nine is not allowed"},
                                      {u"Submit error", u"Nine is not allowed"}}));
  EXPECT_EQ(firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data, (std::vector<UINT8>{1, 0, 5, 0}));
  const UINT8 allowed = 10;
  ASSERT_EQ(WriteCachedValue(numeric->VariableSlot, 2, 1, &allowed), EFI_SUCCESS);
  EXPECT_TRUE(SaveChanges(nullptr));
  EXPECT_EQ(firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data, (std::vector<UINT8>{1, 0, 10, 0}));

  // In the text browser, a question left inconsistent on its page holds the save back as well.
  ASSERT_EQ(WriteCachedValue(numeric->VariableSlot, 2, 1, &odd), EFI_SUCCESS);
  gApplication = CreateObject<APPLICATION>();
  ASSERT_NE(gApplication, nullptr);
  ASSERT_EQ(gApplication->Initialize(), EFI_SUCCESS);
  gApplication->CurrentPage = 1;
  EXPECT_FALSE(SaveChanges(nullptr));
  delete gApplication;
  gApplication = nullptr;
  EXPECT_EQ(firmware_.Variables().Read(u"DriverConfig", kStoreGuid)->data, (std::vector<UINT8>{1, 0, 10, 0}));
}

}  // namespace

#include "engine/core/boot/hot_keys.h"
#include "engine/core/entry/post_status.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/events.h"
#include "engine/forms/textbrowser/browser.h"
#include "platform/runtime/services.h"

namespace {

// What interactive setup found when SendForm started it.
struct SetupStart {
  bool screenReady = false;
  bool passwordChecked = false;
  bool hotKeysStopped = false;
  UINTN handles = 0;
};
std::vector<SetupStart> gSetupStarts;
EFI_STATUS RecordSetupStart() {
  gSetupStarts.push_back(
      {gPostScreenReady != FALSE, gPostPasswordChecked != FALSE, gPostHotKeyTimer == nullptr, gSendFormHandleCount});
  return EFI_SUCCESS;
}

std::vector<std::pair<std::u16string, std::u16string>> gRefusals;
EFI_STATUS EFIAPI RecordRefusal(const CHAR16* title, const CHAR16* message, UINT32, UINT8*) {
  gRefusals.emplace_back(title, message);
  return EFI_SUCCESS;
}

// Another driver's SendForm, before the power-on flow set the screen up.
class SendFormTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    gTextColumns = 80;
    gTextRows = 25;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    ResetMessageWindow();
    services_.ShowMessageBox = RecordRefusal;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &POST_SERVICES_PROTOCOL::kGuid, &services_), EFI_SUCCESS);
    saved_ = gFrontEnd;
    gFrontEnd.RunGraphicalSetup = RecordSetupStart;
    gSetupStarts.clear();
    gRefusals.clear();
    // The power-on flow loads the languages with the screen; the fixture's own list is not
    // the pool's to free.
    gLanguageList = nullptr;
    gLanguageCount = 0;
  }
  void TearDown() override {
    gFrontEnd = saved_;
    gSetupRunning = 0;
    CloseEventAndClear(&gPostHotKeyTimer);
    ClearBootOptionHotKeys();
    gPostScreenReady = FALSE;
    gPostPasswordChecked = FALSE;
    gPostStatus = 0;
    FreeLoadedLanguages();
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gMessageWindow = {};
    ParserTest::TearDown();
  }
  POST_SERVICES_PROTOCOL services_ = {};
  FRONT_END_CALLS saved_;
};

TEST_F(SendFormTest, SetupStartsOverThePostScreenWithThePowerOnKeysStopped) {
  EFI_HII_HANDLE forms = Publish(DriverForms());
  EFI_BROWSER_ACTION_REQUEST request = 77;
  EXPECT_EQ(gFormBrowser2.SendForm(&gFormBrowser2, &forms, 1, nullptr, 0, nullptr, &request), EFI_SUCCESS);
  ASSERT_EQ(gSetupStarts.size(), 1u);
  EXPECT_TRUE(gSetupStarts[0].screenReady);
  EXPECT_TRUE(gSetupStarts[0].passwordChecked);
  EXPECT_TRUE(gSetupStarts[0].hotKeysStopped);
  EXPECT_EQ(gSetupStarts[0].handles, 1u);
  EXPECT_EQ(request, 77u);
  EXPECT_TRUE(gRefusals.empty());

  // Later, over a power-on screen whose hot keys are still watched.
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &gPostHotKeyTimer), EFI_SUCCESS);
  EXPECT_EQ(gFormBrowser2.SendForm(&gFormBrowser2, &forms, 1, nullptr, 0, nullptr, &request), EFI_SUCCESS);
  ASSERT_EQ(gSetupStarts.size(), 2u);
  EXPECT_TRUE(gSetupStarts[1].hotKeysStopped);
}

TEST_F(SendFormTest, InsideSetupTheCallerIsRefusedAndTold) {
  EFI_HII_HANDLE forms = Publish(DriverForms());
  using Box = std::pair<std::u16string, std::u16string>;
  const Box refusal = {u"SendForm Unsupported", u"SendForm Not suppored Nestedly or from Valid Setup Context!"};
  gSetupRunning = 1;
  EXPECT_EQ(gFormBrowser2.SendForm(&gFormBrowser2, &forms, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  gSetupRunning = 0;
  // The text browser's application counts as setup too.
  gApplication = CreateObject<APPLICATION>();
  ASSERT_NE(gApplication, nullptr);
  EXPECT_EQ(gFormBrowser2.SendForm(&gFormBrowser2, &forms, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  delete gApplication;
  gApplication = nullptr;
  EXPECT_EQ(gRefusals, (std::vector<Box>{refusal, refusal}));
  EXPECT_TRUE(gSetupStarts.empty());
  EXPECT_FALSE(gPostScreenReady);
}

}  // namespace
