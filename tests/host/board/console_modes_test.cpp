#include "board/drivers/console_modes.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kGlobal = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

// A graphics output with a list of modes, enough for the mode order.
struct ListedOutput {
  EFI_GRAPHICS_OUTPUT_PROTOCOL protocol{};
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode{};
  std::vector<std::pair<UINT32, UINT32>> modes;

  explicit ListedOutput(std::vector<std::pair<UINT32, UINT32>> list) : modes(std::move(list)) {
    protocol.QueryMode = Query;
    protocol.Mode = &mode;
    mode.MaxMode = static_cast<UINT32>(modes.size());
  }
  static EFI_STATUS EFIAPI Query(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 number, UINTN* size,
                                 EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
    auto* output = reinterpret_cast<ListedOutput*>(self);
    if (number >= output->modes.size()) return EFI_INVALID_PARAMETER;
    void* buffer = nullptr;
    if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(**info), &buffer))) return EFI_OUT_OF_RESOURCES;
    *info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION*>(buffer);
    **info = {};
    (*info)->HorizontalResolution = output->modes[number].first;
    (*info)->VerticalResolution = output->modes[number].second;
    *size = sizeof(**info);
    return EFI_SUCCESS;
  }
};

using ConsoleModesTest = FirmwareTest;

TEST_F(ConsoleModesTest, The1024x768ModeTradesPlacesWithTheFirst1024WideOne) {
  struct Row {
    std::vector<std::pair<UINT32, UINT32>> modes;
    std::vector<UINT32> mapped;  // Map(0), Map(1), ...
  };
  const Row rows[] = {
      {{{800, 600}, {1024, 600}, {1280, 720}, {1024, 768}}, {0, 3, 2, 1}},
      {{{1024, 768}, {1024, 600}}, {0, 1}},
      {{{800, 600}, {1024, 600}}, {0, 1}},
      {{{640, 480}, {1024, 768}}, {0, 1}},
  };
  for (const Row& row : rows) {
    ListedOutput output(row.modes);
    ModeOrder order;
    order.Learn(&output.protocol);
    std::vector<UINT32> mapped;
    for (UINT32 i = 0; i < row.modes.size(); ++i) mapped.push_back(order.Map(i));
    EXPECT_EQ(mapped, row.mapped);
  }
}

TEST_F(ConsoleModesTest, PlatformLanguageBecomesOneOfTheOfferedCodes) {
  struct Row {
    std::string stored;  // empty: none stored
    std::string expected;
  };
  const Row rows[] = {{"en", "en-US"}, {"de-DE", "de-DE"}, {"", "en-US"}, {"de", "en-US"}, {"fr-FR", "en-US"}};
  for (const Row& row : rows) {
    firmware_.Variables().Clear();
    if (!row.stored.empty()) {
      firmware_.Variables().Write(u"PlatformLang", kGlobal, 7,
                                  std::vector<UINT8>(row.stored.begin(), row.stored.end() + 1));
    }
    ASSERT_EQ(SetPlatformLanguages("en-US;de-DE"), EFI_SUCCESS);
    const auto codes = firmware_.Variables().Read(u"PlatformLangCodes", kGlobal);
    ASSERT_TRUE(codes);
    EXPECT_STREQ(reinterpret_cast<const char*>(codes->data.data()), "en-US;de-DE");
    const auto language = firmware_.Variables().Read(u"PlatformLang", kGlobal);
    ASSERT_TRUE(language);
    EXPECT_STREQ(reinterpret_cast<const char*>(language->data.data()), row.expected.c_str()) << row.stored;
  }
}

TEST_F(ConsoleModesTest, AnOverlongFirstCodeIsRefusedAndNoLanguageIsWritten) {
  firmware_.Variables().Clear();
  const std::string longCode(40, 'x');
  EXPECT_EQ(SetPlatformLanguages((longCode + ";en-US").c_str()), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(firmware_.Variables().Read(u"PlatformLang", kGlobal));
}

TEST_F(ConsoleModesTest, ReadOnlyCodesAreAnsweredByTheBoardAndOtherVariablesStayTheFirmwares) {
  firmware_.Variables().FailNthWrite(1, EFI_WRITE_PROTECTED);
  firmware_.Variables().Write(u"PlatformLang", kGlobal, 7, {'e', 'n', 0});
  firmware_.Variables().Write(u"Other", kGlobal, 7, {1, 2});
  ASSERT_EQ(SetPlatformLanguages("en-US;de-DE"), EFI_SUCCESS);
  char codes[16] = {};
  UINTN size = 4;
  UINT32 attributes = 0;
  EXPECT_EQ(gRT->GetVariable(u"PlatformLangCodes", &kGlobal, &attributes, &size, codes), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 12u);
  ASSERT_EQ(gRT->GetVariable(u"PlatformLangCodes", &kGlobal, &attributes, &size, codes), EFI_SUCCESS);
  EXPECT_STREQ(codes, "en-US;de-DE");
  EXPECT_EQ(attributes, 6u);
  UINT8 other[2] = {};
  size = sizeof(other);
  ASSERT_EQ(gRT->GetVariable(u"Other", &kGlobal, nullptr, &size, other), EFI_SUCCESS);
  EXPECT_EQ(other[1], 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(firmware_.Variables().Read(u"PlatformLang", kGlobal)->data.data()),
               "en-US");
}

TEST_F(ConsoleModesTest, TheLanguageChosenLastOutlivesTheFirmwaresDefaultAtTheNextStart) {
  const auto language = [&] {
    const auto stored = firmware_.Variables().Read(u"PlatformLang", kGlobal);
    return stored ? std::string(reinterpret_cast<const char*>(stored->data.data())) : std::string("(none)");
  };
  const auto choose = [](const char* code) {
    return gRT->SetVariable(u"PlatformLang", &kGlobal, 7, strlen(code) + 1, code);
  };
  firmware_.Variables().Write(u"PlatformLang", kGlobal, 7, {'e', 'n', 0});
  ASSERT_EQ(SetPlatformLanguages("en-US;de-DE"), EFI_SUCCESS);
  EXPECT_EQ(language(), "en-US");
  ASSERT_EQ(choose("de-DE"), EFI_SUCCESS);
  // At the next start the firmware has put its default back before the board runs.
  firmware_.Variables().Write(u"PlatformLang", kGlobal, 7, {'e', 'n', '-', 'U', 'S', 0});
  ASSERT_EQ(SetPlatformLanguages("en-US;de-DE"), EFI_SUCCESS);
  EXPECT_EQ(language(), "de-DE");
  // A code that is none of the driver's, or a write the firmware refuses, is not kept.
  ASSERT_EQ(choose("fr-FR"), EFI_SUCCESS);
  firmware_.Variables().FailNthWrite(1, EFI_WRITE_PROTECTED);
  EXPECT_EQ(choose("en-US"), EFI_WRITE_PROTECTED);
  ASSERT_EQ(SetPlatformLanguages("en-US;de-DE"), EFI_SUCCESS);
  EXPECT_EQ(language(), "de-DE");
  // A kept code that the driver no longer has gives way to the first one.
  ASSERT_EQ(SetPlatformLanguages("en-US;ja-JP"), EFI_SUCCESS);
  EXPECT_EQ(language(), "en-US");
}

// The console's SetMode, replaced for a case: fails, or answers success and stays.
EFI_STATUS EFIAPI RefuseMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN) { return EFI_DEVICE_ERROR; }
EFI_STATUS EFIAPI IgnoreMode(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, UINTN) { return EFI_SUCCESS; }

TEST_F(ConsoleModesTest, TheConsoleIsLeftInTheSetupTextModeOnlyWhenItTakesIt) {
  auto* out = gST->ConOut;
  ASSERT_EQ(out->SetMode(out, 0), EFI_SUCCESS);
  EXPECT_TRUE(SelectSetupTextMode());
  EXPECT_EQ(out->Mode->Mode, 2) << "the fake's mode 2 is 100 x 31; the console stays in it";
  UINTN columns = 0, rows = 0;
  ASSERT_EQ(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows), EFI_SUCCESS);
  EXPECT_EQ(columns * 1000 + rows, 100'031u);
  EXPECT_TRUE(SelectSetupTextMode()) << "already in it";
  const auto setMode = out->SetMode;
  for (auto replaced : {RefuseMode, IgnoreMode}) {
    ASSERT_EQ(setMode(out, 0), EFI_SUCCESS);
    out->SetMode = replaced;
    EXPECT_FALSE(SelectSetupTextMode());
    out->SetMode = setMode;
    EXPECT_EQ(out->Mode->Mode, 0) << "left as it was";
  }
}

}  // namespace
