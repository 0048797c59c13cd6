// The stateful services whose answers product tests read back: variables, the console
// grid, HII strings and glyphs, the volume, the clock on the wall.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

namespace {

constexpr EFI_GUID kVendor = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr UINT32 kBsNv = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

using ServicesTest = FirmwareTest;

TEST_F(ServicesTest, VariablesReportSizesDeleteAndFailOnRequest) {
  const UINT32 value = 0xCAFE;
  ASSERT_EQ(gRT->SetVariable(u"Mode", &kVendor, kBsNv, sizeof(value), &value), EFI_SUCCESS);
  UINT8 small[2];
  UINTN size = sizeof(small);
  UINT32 attributes = 0;
  // Two bytes are offered for a 4-byte value. The call writes the needed size back, and the next
  // read uses that size as it stands.
  EXPECT_EQ(gRT->GetVariable(u"Mode", &kVendor, &attributes, &size, small), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(value));
  UINT32 read = 0;
  ASSERT_EQ(gRT->GetVariable(u"Mode", &kVendor, &attributes, &size, &read), EFI_SUCCESS);
  EXPECT_EQ(read, value);
  EXPECT_EQ(attributes, kBsNv);
  // Other attributes for the same name are refused; runtime access needs boot access.
  EXPECT_EQ(gRT->SetVariable(u"Mode", &kVendor, EFI_VARIABLE_BOOTSERVICE_ACCESS, 4, &value), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gRT->SetVariable(u"Other", &kVendor, EFI_VARIABLE_RUNTIME_ACCESS, 4, &value), EFI_INVALID_PARAMETER);

  // The next write fails, and a deletion counts as a write. The variable must survive the failed
  // attempt, and the same call then succeeds because the injection is used up after one hit.
  firmware_.Variables().FailNthWrite(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gRT->SetVariable(u"Mode", &kVendor, kBsNv, 0, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_TRUE(firmware_.Variables().Read(u"Mode", kVendor));
  ASSERT_EQ(gRT->SetVariable(u"Mode", &kVendor, kBsNv, 0, nullptr), EFI_SUCCESS);
  EXPECT_EQ(gRT->GetVariable(u"Mode", &kVendor, nullptr, &size, &read), EFI_NOT_FOUND);
  // Deleting a variable that is not there is an error, not a silent success.
  EXPECT_EQ(gRT->SetVariable(u"Mode", &kVendor, kBsNv, 0, nullptr), EFI_NOT_FOUND);
}

TEST_F(ServicesTest, VariableNamesAreWalkedInOrderWithSizeReporting) {
  // These go straight into the store. The walk follows the order of insertion and crosses from one
  // vendor GUID to another.
  firmware_.Variables().Write(u"A", kVendor, kBsNv, {1});
  firmware_.Variables().Write(u"Longer", EFI_GLOBAL_VARIABLE, kBsNv, {2});
  std::vector<std::u16string> names;
  // Four characters hold "A" with its terminator but not "Longer". The empty name asks for the
  // first variable.
  CHAR16 name[4] = u"";
  EFI_GUID guid{};
  for (;;) {
    // The call overwrites size with the length of the name, so it is reset on every round.
    UINTN size = sizeof(name);
    const EFI_STATUS status = gRT->GetNextVariableName(&size, name, &guid);
    if (status == EFI_NOT_FOUND) break;
    if (status == EFI_BUFFER_TOO_SMALL) {
      // Six characters and the terminator make 14 bytes, against the 8 on offer.
      EXPECT_EQ(size, sizeof(u"Longer"));
      // A call that fails for size leaves name and guid on the previous variable, so the walk
      // resumes from "A". Without this erase it would meet the same long name forever.
      firmware_.Variables().Erase(u"Longer", EFI_GLOBAL_VARIABLE);
      names.push_back(u"(too long)");
      continue;
    }
    ASSERT_EQ(status, EFI_SUCCESS);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"(too long)"}));
  UINTN size = sizeof(name);
  CHAR16 unknown[] = u"Zz";
  // A name that is not in the store cannot be continued from; that is a bad parameter, not the end
  // of the walk.
  EXPECT_EQ(gRT->GetNextVariableName(&size, unknown, &guid), EFI_INVALID_PARAMETER);
}

TEST_F(ServicesTest, ConsoleKeepsTheGridWrapsAndScrolls) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  UINTN columns = 0, rows = 0;
  // Mode 1 is absent while mode 2 exists, so code that lists modes must not stop at the first
  // refusal. Asking about mode 2 does not switch to it, and the rest of the test stays on the
  // 80-column screen.
  EXPECT_EQ(out->QueryMode(out, 1, &columns, &rows), EFI_UNSUPPORTED);
  ASSERT_EQ(out->QueryMode(out, 2, &columns, &rows), EFI_SUCCESS);
  EXPECT_EQ(columns, 100u);
  EXPECT_EQ(rows, 31u);

  ASSERT_EQ(out->SetAttribute(out, 0x1F), EFI_SUCCESS);
  // This is column 78 of the last row, with two cells left before the edge.
  ASSERT_EQ(out->SetCursorPosition(out, 78, 24), EFI_SUCCESS);
  ASSERT_EQ(out->OutputString(out, u"xyz"), EFI_SUCCESS);  // wraps at 80 and scrolls the screen
  const FakeConsoleOut& console = firmware_.ConOut();
  // The x and y filled columns 78 and 79 of row 24, and z had to wrap below the last row. The
  // scroll moved the first two up to row 23 and put z at the start of row 24, which leaves the
  // cursor at column 1.
  EXPECT_EQ(console.RowText(23).substr(78), "xy");
  EXPECT_EQ(console.RowText(24), "z");
  EXPECT_EQ(console.At(0, 24).attribute, 0x1F);
  EXPECT_EQ(console.Mode().CursorColumn, 1);
  // Columns run from 0 to 79, so 80 is the first one refused.
  EXPECT_EQ(out->SetCursorPosition(out, 80, 0), EFI_UNSUPPORTED);

  ASSERT_EQ(out->ClearScreen(out), EFI_SUCCESS);
  // The backspace only moves the cursor left; the d then overwrites the c.
  ASSERT_EQ(out->OutputString(out, u"ab\r\nc\bd"), EFI_SUCCESS);
  EXPECT_EQ(console.ScreenText(), "ab\nd");
}

TEST_F(ServicesTest, HiiStringsFollowTheLanguageRules) {
  // The two languages differ on purpose: string 2 exists in English only, which lets the look-ups
  // below tell a missing translation from an unknown id.
  StringPackage english, french;
  english.language = "en-US";
  english.strings = {{1, u"Save"}, {2, u"Exit"}};
  english.lastId = 2;
  french.language = "fr-FR";
  french.strings = {{1, u"Enregistrer"}};
  french.lastId = 1;
  const auto list = WritePackageList(kVendor, {WriteStringPackage(english), WriteStringPackage(french)});
  EFI_HII_DATABASE_PROTOCOL* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  EFI_HII_STRING_PROTOCOL* strings = LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  ASSERT_NE(database, nullptr);
  ASSERT_NE(strings, nullptr);
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                     nullptr, &handle),
            EFI_SUCCESS);

  CHAR16 text[16];
  // The size is in bytes, so 4 is two characters, while "Exit" with its terminator needs 10. Each
  // call may write size back, hence the resets before later reads.
  UINTN size = 4;
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 2, text, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(u"Exit"));
  size = sizeof(text);
  ASSERT_EQ(strings->GetString(strings, "en-US", handle, 2, text, &size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Exit");
  size = sizeof(text);
  // The id exists in another language, so the language is at fault; "de-DE" has no package at all
  // and gets the same answer. Id 9 exists nowhere, so there the string is what cannot be found.
  EXPECT_EQ(strings->GetString(strings, "fr-FR", handle, 2, text, &size, nullptr), EFI_INVALID_LANGUAGE);
  EXPECT_EQ(strings->GetString(strings, "de-DE", handle, 1, text, &size, nullptr), EFI_INVALID_LANGUAGE);
  EXPECT_EQ(strings->GetString(strings, "en-US", handle, 9, text, &size, nullptr), EFI_NOT_FOUND);

  char languages[32];
  UINTN languagesSize = sizeof(languages);
  ASSERT_EQ(strings->GetLanguages(strings, handle, languages, &languagesSize), EFI_SUCCESS);
  EXPECT_STREQ(languages, "en-US;fr-FR");

  EFI_STRING_ID id = 0;
  ASSERT_EQ(strings->NewString(strings, handle, &id, "fr-FR", nullptr, u"Neuf", nullptr), EFI_SUCCESS);
  // The French package ends at id 1, but 2 is taken in English, so the new string gets 3.
  EXPECT_EQ(id, 3);  // free in every language
  ASSERT_EQ(strings->SetString(strings, handle, 1, "fr-FR", u"Garder", nullptr), EFI_SUCCESS);

  // The export carries the edits.
  UINTN exportSize = 0;
  // A size of 0 fetches the length of the export, and the second call fills a buffer of that
  // length.
  ASSERT_EQ(database->ExportPackageLists(database, handle, &exportSize, nullptr), EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8> exported(exportSize);
  ASSERT_EQ(database->ExportPackageLists(database, handle, &exportSize,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(exported.data())),
            EFI_SUCCESS);
  EFI_HII_HANDLE copy = nullptr;
  // Reading the export back in creates a second, independent list, so the checks on copy test what
  // was written out and not the live list.
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(exported.data()),
                                     nullptr, &copy),
            EFI_SUCCESS);
  size = sizeof(text);
  ASSERT_EQ(strings->GetString(strings, "fr-FR", copy, 1, text, &size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Garder");
  size = sizeof(text);
  // The string was added under French only, yet English answers for id 3 with the same text, so a
  // new id resolves in both languages.
  ASSERT_EQ(strings->GetString(strings, "en-US", copy, 3, text, &size, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Neuf");

  UINTN handlesSize = 0;
  EXPECT_EQ(database->ListPackageLists(database, EFI_HII_PACKAGE_STRINGS, nullptr, &handlesSize, nullptr),
            EFI_BUFFER_TOO_SMALL);
  // Both the original list and its copy contain string packages, so two handles are due.
  EXPECT_EQ(handlesSize, 2 * sizeof(EFI_HII_HANDLE));
  ASSERT_EQ(database->RemovePackageList(database, handle), EFI_SUCCESS);
  ASSERT_EQ(database->RemovePackageList(database, copy), EFI_SUCCESS);
  EXPECT_EQ(database->RemovePackageList(database, copy), EFI_NOT_FOUND);
}

TEST_F(ServicesTest, GlyphsHaveTheirWidthsAndMissingOnesAreReplacedOrRefused) {
  EFI_HII_FONT_PROTOCOL* font = LocateProtocol<EFI_HII_FONT_PROTOCOL>();
  struct Row {
    CHAR16 character;
    UINT16 width;
  };
  // The widths change between 0x2E7F, still 8 pixels, and 0x2E80, already 16. The two ordinary
  // characters sit well inside each range.
  for (const Row row : {Row{u'A', 8}, Row{0x2E7F, 8}, Row{0x2E80, 16}, Row{0x4E2D, 16}}) {
    EFI_IMAGE_OUTPUT* glyph = nullptr;
    UINTN baseline = 0;
    ASSERT_EQ(font->GetGlyph(font, row.character, nullptr, &glyph, &baseline), EFI_SUCCESS);
    EXPECT_EQ(glyph->Width, row.width) << "U+" << std::hex << static_cast<int>(row.character);
    EXPECT_EQ(glyph->Height, 19);
    // The bitmap and the structure are separate pool buffers owned by the caller. The bitmap goes
    // first, because its pointer is stored in the structure.
    ASSERT_EQ(gBS->FreePool(glyph->Image.Bitmap), EFI_SUCCESS);
    ASSERT_EQ(gBS->FreePool(glyph), EFI_SUCCESS);
  }
  firmware_.HiiFont().RemoveGlyph(u'Q');
  EFI_IMAGE_OUTPUT* glyph = nullptr;
  // The status is a warning, so a replacement glyph has been allocated and must be freed like any
  // other.
  ASSERT_EQ(font->GetGlyph(font, u'Q', nullptr, &glyph, nullptr), EFI_WARN_UNKNOWN_GLYPH);
  ASSERT_EQ(gBS->FreePool(glyph->Image.Bitmap), EFI_SUCCESS);
  ASSERT_EQ(gBS->FreePool(glyph), EFI_SUCCESS);
  // With the replacement gone too there is nothing left to draw, and the warning becomes an error.
  firmware_.HiiFont().RemoveGlyph(FakeHiiFont::kReplacement);
  glyph = nullptr;
  EXPECT_EQ(font->GetGlyph(font, u'Q', nullptr, &glyph, nullptr), EFI_NOT_FOUND);

  EFI_IMAGE_OUTPUT* image = nullptr;
  // The flag drops the removed Q instead of failing, so the width is 8 for the a and 16 for
  // U+4E2D, 24 in all. The hex escape ends at Q only because Q is not a hex digit; a letter from A
  // to F would be taken into it.
  ASSERT_EQ(font->StringToImage(font, EFI_HII_IGNORE_IF_NO_GLYPH, u"a\x4E2DQ", nullptr, &image, 0, 0, nullptr, nullptr,
                                nullptr),
            EFI_SUCCESS);
  EXPECT_EQ(image->Width, 24);
  EXPECT_EQ(image->Height, 19);
  ASSERT_EQ(gBS->FreePool(image->Image.Bitmap), EFI_SUCCESS);
  ASSERT_EQ(gBS->FreePool(image), EFI_SUCCESS);
}

TEST_F(ServicesTest, TheImageFindsItsOwnSectionsInItsVolume) {
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_RAW, {1, 2, 3});
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_RAW, {4, 5});
  // This is the route an image takes to its own data: the loaded image names the device handle,
  // which carries the volume, and the file path node names the file within it.
  auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle);
  ASSERT_NE(image, nullptr);
  auto* volume = HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(image->DeviceHandle);
  ASSERT_NE(volume, nullptr);
  // The cast below is valid only for this kind of node, so the subtype is checked first.
  ASSERT_EQ(image->FilePath->SubType, device_path::kMediaFwVolFile);
  const auto* node = reinterpret_cast<const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH*>(image->FilePath);

  void* buffer = nullptr;
  UINTN size = 0;
  UINT32 authentication = 1;
  // Sections of one type are counted from 0, so instance 1 is the second one added, {4, 5}. The
  // null buffer asks the service to allocate, and the caller frees the result.
  ASSERT_EQ(volume->ReadSection(volume, &node->FvFileName, EFI_SECTION_RAW, 1, &buffer, &size, &authentication),
            EFI_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(static_cast<UINT8*>(buffer)[1], 5);
  ASSERT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
  buffer = nullptr;
  EXPECT_EQ(volume->ReadSection(volume, &node->FvFileName, EFI_SECTION_RAW, 2, &buffer, &size, &authentication),
            EFI_NOT_FOUND);
  UINT8 short_[2];
  // A non-null buffer is filled in place. Two bytes cannot hold the three of section 0, so the
  // call warns and still reports the full size.
  buffer = short_;
  size = sizeof(short_);
  EXPECT_EQ(volume->ReadSection(volume, &node->FvFileName, EFI_SECTION_RAW, 0, &buffer, &size, &authentication),
            EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3u);
}

TEST_F(ServicesTest, TheWallClockRunsWithTheFakeClockAcrossMonthsAndYears) {
  firmware_.Time().Set(EFI_TIME{2024, 2, 28, 23, 59, 59, 0, 0, 0x07FF, 0, 0});
  // The clock counts microseconds, so this is two seconds: 23:59:59 on the 28th becomes 00:00:01
  // on the 29th.
  firmware_.Advance(2'000'000);
  EFI_TIME now{};
  ASSERT_EQ(gRT->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_EQ(now.Month, 2);
  EXPECT_EQ(now.Day, 29);  // a leap year
  EXPECT_EQ(now.Second, 1);
  firmware_.Time().Set(EFI_TIME{2023, 12, 31, 23, 59, 59, 0, 0, 0x07FF, 0, 0});
  // One second is enough to carry through the minute, hour, day, month and year at once.
  firmware_.Advance(1'000'000);
  ASSERT_EQ(gRT->GetTime(&now, nullptr), EFI_SUCCESS);
  EXPECT_EQ(now.Year, 2024);
  EXPECT_EQ(now.Month, 1);
  EXPECT_EQ(now.Day, 1);
  EXPECT_EQ(now.Hour, 0);

  // Starting from a time that was just read back leaves 31 April as the only thing wrong with it.
  EFI_TIME bad = now;
  bad.Day = 31;
  bad.Month = 4;
  EXPECT_EQ(gRT->SetTime(&bad), EFI_INVALID_PARAMETER);
}

TEST_F(ServicesTest, ResetsAreRecordedAndTheCrcIsTheStandardOne) {
  // The call returns here, unlike on real firmware, so a test can look at what was recorded.
  gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  ASSERT_EQ(firmware_.Control().Resets().size(), 1u);
  EXPECT_EQ(firmware_.Control().Resets()[0].type, EfiResetWarm);
  UINT32 crc = 0;
  ASSERT_EQ(gBS->CalculateCrc32("123456789", 9, &crc), EFI_SUCCESS);
  // This is the published check value of CRC-32 for the nine digits.
  EXPECT_EQ(crc, 0xCBF43926u);
  // The tables carry a valid header CRC.
  EFI_SYSTEM_TABLE copy = *gST;
  // The header CRC is computed with its own field set to zero, so it is cleared in a copy and the
  // live table stays untouched.
  copy.Hdr.CRC32 = 0;
  ASSERT_EQ(gBS->CalculateCrc32(&copy, sizeof(copy), &crc), EFI_SUCCESS);
  EXPECT_EQ(crc, gST->Hdr.CRC32);
}

}  // namespace

namespace {

TEST_F(ServicesTest, TheHardwareSeamRecordsAccessesAndKeepsTheClocksTime) {
  const UINT64 start = ReadTimeStamp();
  ASSERT_EQ(gBS->Stall(1'000), EFI_SUCCESS);
  // A stall of 1,000 microseconds is a thousandth of a second, so the counter moves by a
  // thousandth of its frequency.
  EXPECT_EQ(ReadTimeStamp() - start, TimeStampFrequency() / 1'000);

  FakeHardware& hardware = firmware_.Hardware();
  // A device behind an index/data pair: the data port answers for the index last written.
  hardware.OnPort(0x71, [&](UINT16, UINT8) { return hardware.Port(0x70) == 0x0A ? 0x26u : 0u; });
  IoWrite8(0x70, 0x0A);
  // The handler sees 0x0A in port 0x70 and answers 0x26; after any other index it would return 0.
  EXPECT_EQ(IoRead8(0x71), 0x26);
  EXPECT_EQ(IoRead16(0x80), 0xFFFF);  // nothing answers there
  // An absent PCI function reads as all ones, like an unclaimed port, until a value is set for it.
  EXPECT_EQ(PciConfigRead32(0, 31, 0, 0), 0xFFFFFFFFu);
  hardware.SetPci(0, 31, 0, 0, 0x29188086);
  EXPECT_EQ(PciConfigRead32(0, 31, 0, 0), 0x29188086u);
  // Only the write to 0x70 is on record: neither the reads nor the value set for PCI add an entry
  // here.
  ASSERT_EQ(hardware.Writes(FakeHardware::Space::Io).size(), 1u);
  EXPECT_EQ(hardware.Writes(FakeHardware::Space::Io)[0].value, 0x0Au);
  // There is no all-ones fallback for an MSR; reading one that was not set up fails the test.
  EXPECT_NONFATAL_FAILURE(ReadMsr(0x1A0), "lacks");
}

}  // namespace
