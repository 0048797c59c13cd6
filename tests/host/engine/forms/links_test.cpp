// Links into the form sets of other drivers: by the device path of the driver that published
// them, as REF4 and REF5 name it.

#include "engine/forms/expr/evaluator.h"
#include "engine/forms/loading/loading.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path_to_text.h"
#include "tests/fake/device_paths.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// The text of a path is "Dev" and the sub-type of its first node.
CHAR16* EFIAPI PathToText(const EFI_DEVICE_PATH_PROTOCOL* path, BOOLEAN, BOOLEAN) {
  const char16_t text[] = {u'D', u'e', u'v', static_cast<char16_t>(u'0' + path->SubType), 0};
  void* out = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(text), &out))) return nullptr;
  memcpy(out, text, sizeof(text));
  return static_cast<CHAR16*>(out);
}

class LinksTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    toText_.ConvertDeviceNodeToText = PathToText;
    toText_.ConvertDevicePathToText = PathToText;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_DEVICE_PATH_TO_TEXT_PROTOCOL::kGuid, &toText_),
              EFI_SUCCESS);
  }

  // A form set of its own, published by a driver whose path reads "Dev<subType>".
  UINT64 AddDriverFormSet(UINT8 subType) {
    paths_.emplace_back();
    const UINT8 payload[4] = {};
    paths_.back().Node(device_path::kHardware, subType, payload, sizeof(payload)).End();
    EFI_HANDLE driver = nullptr;
    EXPECT_EQ(firmware_.Handles().InstallProtocol(&driver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, paths_.back().Data()),
              EFI_SUCCESS);
    const EFI_GUID guid = {0x1000u + subType, 0, 0, {}};
    const auto list = WritePackageList(guid, {});
    EFI_HII_HANDLE hii = nullptr;
    auto* database = firmware_.HiiDatabase().Protocol();
    EXPECT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       driver, &hii),
              EFI_SUCCESS);
    return reinterpret_cast<UINTN>(hii);
  }

  void AddQuestionPage(UINT16 formId, UINT64 handle, UINT16 question) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_NUMERIC;
    control.QuestionId = question;
    control.Handle = handle;
    AddControl(control, Op(0x07, Question(question, 1, 0)), 0);
    FinishPage(formId, handle);
  }

  CONTROL_RECORD* Control(UINT32 page, UINT32 index) {
    CONTROL_RECORD* control = nullptr;
    EXPECT_EQ(GetPageControl(page, index, &control), EFI_SUCCESS);
    return control;
  }

  EFI_DEVICE_PATH_TO_TEXT_PROTOCOL toText_{};
  std::deque<DevicePathBuilder> paths_;
};

std::vector<UINT8> Ref4(UINT16 formId, UINT16 pathString) {
  return Op(0x0F, Cat({Question(0x60, 0, 0), U16(formId), U16(0), std::vector<UINT8>(16, 0), U16(pathString)}));
}

std::vector<UINT8> RefValue(UINT16 question, UINT16 formId, UINT16 pathString) {
  return Cat({U16(question), U16(formId), std::vector<UINT8>(16, 0), U16(pathString)});
}

TEST_F(LinksTest, ADevicePathNamesTheFormOfThatDriversFormSet) {
  AddVariable(u"Setup", 1, {0, 0});
  const UINT64 two = AddDriverFormSet(2);
  const UINT64 three = AddDriverFormSet(3);
  const UINT16 toDev3 = AddString(u"Dev3"), toNobody = AddString(u"Dev9"), empty = AddString(u"");

  // Page 1 holds the links; pages 2 to 4 belong to the two drivers.
  CONTROL_RECORD ref = {};
  ref.Type = CONTROL_TYPE_SUBMENU;
  AddControl(ref, Ref4(7, toDev3), 0);
  AddControl(ref, Ref4(7, toNobody), 0);
  ref.DefaultSize = 22;
  const auto value = [](UINT16 q, UINT16 form, UINT16 path) {
    return Cat({std::vector<UINT8>(22, 0), RefValue(q, form, path)});
  };
  AddControl(ref, Op(0x0F, Question(0x61, 0, 0)), 0, value(0x44, 7, toDev3));
  AddControl(ref, Op(0x0F, Question(0x62, 0, 0)), 0, value(0x45, 7, toDev3));
  AddControl(ref, Op(0x0F, Question(0x63, 0, 0)), 0, value(0, 5, toDev3));
  AddControl(ref, Op(0x0F, Question(0x64, 0, 0)), 0, value(0x44, 7, empty));
  FinishPage(1);
  AddQuestionPage(7, two, 0x44);    // page 2: the right form of the wrong driver
  AddQuestionPage(5, three, 0x43);  // page 3
  AddQuestionPage(7, three, 0x44);  // page 4
  JoinTables();

  struct Row {
    UINT32 index;
    UINT16 destination;
    UINT16 question;
  };
  const Row rows[] = {
      {0, 4, 0},     // REF4: driver Dev3, form 7
      {1, 1, 0},     // REF4 to a path nobody has: the holding page
      {2, 4, 0x44},  // REF5: the question is there
      {3, 1, 0},     // REF5: no such question on the page
      {4, 3, 0},     // REF5 to a form without a question
      {5, 1, 0},     // REF5 with an empty path and no GUID
  };
  for (const Row& row : rows) {
    CONTROL_RECORD* control = Control(1, row.index);
    ASSERT_EQ(ResolveCrossFormSetLinks(1, control), EFI_SUCCESS);
    EXPECT_EQ(control->DestinationPage, row.destination) << row.index;
    EXPECT_EQ(control->RefQuestionId, row.question) << row.index;
  }
}

// QUESTION_REF3 with a device-path string reads the question on the one top-level page of the
// driver with that path; a path that names several pages leaves the expression undefined.
TEST_F(LinksTest, AQuestionReferenceByDevicePathReadsThatDriversPage) {
  AddVariable(u"Setup", 1, {5, 11, 22, 33});
  const UINT64 two = AddDriverFormSet(2);
  const UINT64 three = AddDriverFormSet(3);
  const UINT16 toDev2 = AddString(u"Dev2"), toDev3 = AddString(u"Dev3"), toNobody = AddString(u"Dev9");
  const auto questionPage = [&](UINT64 handle, UINT16 offset) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_NUMERIC;
    control.QuestionId = 0x44;
    control.Handle = handle;
    AddControl(control, Op(0x07, Question(0x44, 1, offset)), 0);
    FinishPage(7, handle);
  };
  questionPage(0, 0);      // page 1: the control's own page
  questionPage(two, 1);    // page 2
  questionPage(three, 2);  // pages 3 and 4: one driver, two pages
  questionPage(three, 3);
  JoinTables();

  const auto evaluate = [&](UINT16 pathString, IFR_VALUE* value) {
    ifr_.push_back(Cat({Op(0x0A, {}, true), Op(0x43, U16(0x44)), Op(0x51, U16(pathString)), End()}));
    CONTROL_RECORD control = {};
    control.Handle = handle_;
    control.PageNumber = 1;
    control.ConditionChain = reinterpret_cast<UINTN>(ifr_.back().data());
    UINT64 length = 0;
    return EvaluateIfrExpression(&control, value, &length);
  };
  struct Row {
    const char* what;
    UINT16 path;
    UINT8 type;
    UINT64 value;
  };
  const Row rows[] = {
      {"the driver's only page", toDev2, IFR_TYPE_NUM_64, 11},
      {"a path nobody has: the control's page", toNobody, IFR_TYPE_NUM_64, 5},
      {"two top-level pages of the path", toDev3, IFR_TYPE_OTHER, 0},
  };
  for (const Row& row : rows) {
    IFR_VALUE value;
    ASSERT_EQ(evaluate(row.path, &value), EFI_SUCCESS) << row.what;
    EXPECT_EQ(value.Type, row.type) << row.what;
    if (row.type != IFR_TYPE_OTHER) EXPECT_EQ(value.Number(), row.value) << row.what;
  }
  // A page with a parent is no top-level page: the driver's other page is then the one.
  PageAt(4)->ParentPage = 3;
  IFR_VALUE value;
  ASSERT_EQ(evaluate(toDev3, &value), EFI_SUCCESS);
  EXPECT_EQ(value.Type, IFR_TYPE_NUM_64);
  EXPECT_EQ(value.Number(), 22u);
}

}  // namespace
