// The value caches over the fake variable store: slot bytes, conversions, flags and the user
// defaults snapshot.

#include "engine/core/values/value_cache.h"

#include <set>

#include "engine/core/nvar/nvar_store.h"
#include "engine/core/post/post_services.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/textui/message_box.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// The tests lay out variable slots with Build, then write and read through the cache and compare
// the cached bytes with the fake store. Build must run before the cache is used, because it joins
// the tables that map slots to variables.
class ValueCacheTest : public FormsTest {
 protected:
  // Slots 0 to `count` - 1: "Setup" first, then engine-internal fillers, unless replaced.
  void Build(UINT32 count, std::map<UINT32, std::pair<std::u16string, std::vector<UINT8>>> stored = {}) {
    // Slots are added in rising order, each with an id one above its number. A slot named in
    // `stored` gets that name and those bytes; the others become internal variables without bytes
    // of their own.
    for (UINT32 slot = 0; slot < count; ++slot) {
      auto found = stored.find(slot);
      if (found != stored.end()) {
        AddVariable(found->second.first, static_cast<UINT16>(slot + 1), found->second.second);
      } else {
        AddVariable(u"Internal", static_cast<UINT16>(slot + 1), {}, VARIABLE_FLAG_INTERNAL);
      }
    }
    JoinTables();
  }
  // Returns a copy, so the result stays valid when the cache later replaces its buffer. A slot
  // that doesn't exist and one without a buffer both give an empty vector.
  std::vector<UINT8> Cached(UINT32 slot) {
    const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
    if (entry == nullptr || entry->Buffer == nullptr) return {};
    const auto* bytes = static_cast<const UINT8*>(entry->Buffer);
    return std::vector<UINT8>(bytes, bytes + entry->Size);
  }
};

TEST_F(ValueCacheTest, SlotBytesGrowOnWriteAndReadZeroFilled) {
  Build(2, {{0, {u"Setup", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}});
  const UINT8 four[4] = {0xA, 0xB, 0xC, 0xD};
  // Slot 1 holds nothing yet. Writing 4 bytes at offset 10 makes it 14 bytes long, with zeros in
  // the ten before them.
  ASSERT_EQ(WriteCachedValueSilently(1, 10, 4, four), EFI_SUCCESS);
  EXPECT_EQ(Cached(1), (std::vector<UINT8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA, 0xB, 0xC, 0xD}));
  UINT8 read[8];
  // Slot 0 has 12 bytes, so a read of 8 from offset 10 finds two of them and fills the other six
  // with zeros. Reading past the end is no error; a missing slot or a length of 0 is.
  ASSERT_EQ(ReadCachedValue(0, 10, 8, read, FALSE), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(read, read + 8), (std::vector<UINT8>{11, 12, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadCachedValue(2, 0, 1, read, FALSE), EFI_INVALID_PARAMETER);  // no such slot
  EXPECT_EQ(ReadCachedValue(0, 0, 0, read, FALSE), EFI_INVALID_PARAMETER);
}

TEST_F(ValueCacheTest, OnlyUserSlotsCountAsChanges) {
  Build(32, {{0, {u"Setup", {0}}}});
  const UINT8 one = 1;
  // Slot 9 takes the byte but does not count as a change by the user, whereas slot 16 does.
  ASSERT_EQ(WriteCachedValue(9, 0, 1, &one), EFI_SUCCESS);
  EXPECT_EQ(gValuesChanged, 0);
  EXPECT_EQ(Cached(9), (std::vector<UINT8>{1}));
  ASSERT_EQ(WriteCachedValue(16, 0, 1, &one), EFI_SUCCESS);
  EXPECT_EQ(gValuesChanged, 1);

  // Every slot without a stored form of its own (the language and the orders convert theirs).
  const std::set<UINT32> quiet = {4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 22, 24, 25, 26, 27, 28, 29, 30};
  for (UINT32 slot = 0; slot < 32; ++slot) {
    // These slots convert their values, and a single byte of 1 is no value in their form.
    if (slot == 1 || slot == 7 || slot == 8 || slot == 23) continue;
    // The flag stays set once a write has raised it, so it is cleared before each slot.
    gValuesChanged = 0;
    ASSERT_EQ(WriteCachedValue(slot, 0, 1, &one), EFI_SUCCESS) << "slot " << slot;
    // Slot 16 already holds 1 from the write above and must still raise the flag: it tells of a
    // write, not of a different value.
    EXPECT_EQ(gValuesChanged, quiet.count(slot) != 0 ? 0 : 1) << "slot " << slot;
  }
}

TEST_F(ValueCacheTest, TheLanguageIsAnIndexToQuestionsAndACodeInItsStore) {
  // The position in this array is the index that questions see: en-US is 0 and fr-FR is 1.
  LANGUAGE_ENTRY languages[2] = {{const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0},
                                 {const_cast<CHAR8*>("fr-FR"), nullptr, nullptr, 0}};
  gLanguageList = languages;
  gLanguageCount = 2;
  Build(2, {{0, {u"Setup", {0}}}, {1, {u"Lang", {'e', 'n', '-', 'U', 'S', 0}}}});
  // Starts as an index that no language has, so the 0 expected below must come from the
  // conversion.
  UINT16 index = 0xFFFF;
  ASSERT_EQ(ReadCachedValue(slot::kPlatformLanguage, 0, 2, &index, FALSE), EFI_SUCCESS);
  EXPECT_EQ(index, 0);
  const UINT16 french = 1;
  // The write goes through to the store at once, where index 1 becomes the text fr-FR with its
  // terminator.
  ASSERT_EQ(WriteCachedValue(slot::kPlatformLanguage, 0, 2, &french), EFI_SUCCESS);
  const auto stored = firmware_.Variables().Read(u"Lang", kFormsTestGuid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data, (std::vector<UINT8>{'f', 'r', '-', 'F', 'R', 0}));
  ASSERT_EQ(ReadCachedValue(slot::kPlatformLanguage, 0, 2, &index, FALSE), EFI_SUCCESS);
  EXPECT_EQ(index, 1);
  // With two languages, 2 is the first index past the end of the list.
  const UINT16 unknown = 2;
  EXPECT_EQ(WriteCachedValue(slot::kPlatformLanguage, 0, 2, &unknown), EFI_INVALID_PARAMETER);
  EXPECT_EQ(firmware_.Variables().Read(u"Lang", kFormsTestGuid)->data, stored->data)
      << "a value that names no language never reaches the store";
  // The conversion refuses the index by itself too, so the refusal does not depend on the caching
  // layer above it.
  UINTN offset = 0, size = 2;
  void* converted = nullptr;
  EXPECT_EQ(ConvertValueForStore(slot::kPlatformLanguage, &offset, &size, &unknown, &converted), EFI_INVALID_PARAMETER);
}

TEST_F(ValueCacheTest, AStoreWriteReloadsTheSlot) {
  Build(1, {{0, {u"Setup", {1, 2}}}});
  const UINT8 bytes[3] = {7, 8, 9};
  // The write replaces the whole variable, and the cached slot follows from two bytes to three.
  ASSERT_EQ(WriteVariableByIndex(0, bytes, 3), EFI_SUCCESS);
  EXPECT_EQ(Cached(0), (std::vector<UINT8>{7, 8, 9}));
  // The store's error is passed on to the caller. The null buffer below is refused with another
  // status while writes are still failing, so the arguments are checked before the store is tried.
  firmware_.Variables().FailWrites(EFI_DEVICE_ERROR);
  EXPECT_EQ(WriteVariableByIndex(0, bytes, 2), EFI_DEVICE_ERROR);
  EXPECT_EQ(WriteVariableByIndex(0, nullptr, 2), EFI_INVALID_PARAMETER);
}

TEST_F(ValueCacheTest, TheUserDefaultsSnapshotFindsItsVariableByNameWhenSlotsMoved) {
  Build(4, {{0, {u"Setup", {1, 1}}}, {1, {u"Lang", {0}}}, {2, {u"Other", {5, 5, 5}}}, {3, {u"Snapshot", {}}}});
  // The snapshot is itself a cached slot. It holds a count and one entry for each saved variable,
  // with the slot number, the size, the name and the bytes.
  SaveUserDefaults();
  ASSERT_FALSE(Cached(slot::kUserDefaults).empty());
  // Both variables get other bytes after the snapshot, so that the restore has something to undo.
  const UINT8 changed[3] = {9, 9, 9};
  ASSERT_EQ(WriteCachedValueSilently(2, 0, 3, changed), EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValueSilently(0, 0, 2, changed), EFI_SUCCESS);

  // Move "Other" in the snapshot to a slot that no longer holds it.
  auto snapshot = Cached(slot::kUserDefaults);
  // The entries start after the 4-byte count.
  size_t position = 4;
  for (UINT32 n = 0; n < 3; ++n) {
    // The fields are copied out with memcpy because entries aren't aligned: one with an odd number
    // of data bytes puts the next at an odd offset.
    UINT32 entrySlot;
    UINT16 size;
    memcpy(&entrySlot, snapshot.data() + position, 4);
    memcpy(&size, snapshot.data() + position + 4, 2);
    if (entrySlot == 2) {
      // Slot 1 now belongs to "Lang", so the number in the entry leads to the wrong variable, and
      // the restore has to go by the name to reach slot 2.
      const UINT32 wrong = 1;
      memcpy(snapshot.data() + position, &wrong, 4);
    }
    // An entry is 102 bytes of slot, size and name, followed by its data; the next one begins
    // right after.
    position += 102 + size;
  }
  ASSERT_EQ(WriteCachedValueSilently(slot::kUserDefaults, 0, snapshot.size(), snapshot.data()), EFI_SUCCESS);
  RestoreUserDefaults();
  EXPECT_EQ(Cached(2), (std::vector<UINT8>{5, 5, 5}));
  EXPECT_EQ(Cached(0), (std::vector<UINT8>{1, 1}));
  // Restoring the defaults also asks for a reset.
  EXPECT_EQ(gResetRequired, 1);
}

TEST_F(ValueCacheTest, ADamagedSnapshotRestoresOnlyWhatItHolds) {
  Build(4, {{0, {u"Setup", {1, 1}}}, {3, {u"Snapshot", {}}}});
  // A count of a million and an entry that claims more bytes than follow.
  std::vector<UINT8> snapshot = {0x40, 0x42, 0x0F, 0x00};
  std::vector<UINT8> entry(102, 0);
  // The size field reads 0x7FFF, or 32767 bytes, while a single byte follows the entry. Its slot
  // number is 0, so a copy made on the strength of that size would land in "Setup".
  entry[4] = 0xFF;
  entry[5] = 0x7F;
  snapshot.insert(snapshot.end(), entry.begin(), entry.end());
  snapshot.push_back(3);
  ASSERT_EQ(WriteCachedValueSilently(slot::kUserDefaults, 0, snapshot.size(), snapshot.data()), EFI_SUCCESS);
  RestoreUserDefaults();
  // Neither the false count nor the oversized entry changes the variable.
  EXPECT_EQ(Cached(0), (std::vector<UINT8>{1, 1}));
}

TEST_F(ValueCacheTest, DisabledLegacyDevicesReadAsTheFreeNumber) {
  // Set before Build, which loads the cache: the replacement takes place while the slot's bytes
  // are read in.
  gFreeBootOptionNumber = 0x1234;
  // One group: device type, length 6 (two devices), devices 0x0002 and 0xFF03 (disabled).
  Build(9, {{0, {u"Setup", {0}}}, {8, {u"LegacyDevOrder", {1, 0, 0, 0, 6, 0, 2, 0, 3, 0xFF}}}});
  // The group's length of 6 includes its own two bytes and two devices of two bytes each. Device
  // 0x0002 stays, and the disabled one turns into 0x1234, stored as 34 12.
  EXPECT_EQ(Cached(slot::kLegacyDevOrder), (std::vector<UINT8>{1, 0, 0, 0, 6, 0, 2, 0, 0x34, 0x12}));
  gFreeBootOptionNumber = 0;
}

TEST_F(ValueCacheTest, NvarDefaultsNeverReplaceThePasswords) {
  // The current value is all 0x11 and the default all 0x22, so each byte afterwards shows where it
  // came from.
  std::vector<UINT8> current(81, 0x11);
  Build(6, {{0, {u"Setup", {0}}}, {5, {u"Passwords", current}}});
  // An NVAR image holding "Passwords" with 81 bytes of 0x22.
  std::vector<UINT8> image = {'N', 'V', 'A', 'R', 0, 0, 0xFF, 0xFF, 0xFF, NVAR_FLAG_ENTRY | NVAR_FLAG_GUID_IN_RECORD};
  const auto* guid = reinterpret_cast<const UINT8*>(&kFormsTestGuid);
  // After the 10-byte record header come the GUID, the name in 16-bit characters with its
  // terminator, and then the data.
  image.insert(image.end(), guid, guid + 16);
  for (char16_t c : std::u16string(u"Passwords")) {
    image.push_back(static_cast<UINT8>(c));
    image.push_back(0);
  }
  image.insert(image.end(), {0, 0});
  image.insert(image.end(), 81, 0x22);
  // The record's size is 10 + 16 + 18 + 2 + 81 = 127 bytes, which fits in the low byte. It has to
  // be written before the 0xFF bytes are appended, since those lie behind the record and are not
  // part of it.
  image[4] = static_cast<UINT8>(image.size());
  image.insert(image.end(), 16, 0xFF);
  NVAR_STORE store;
  // The store refers to the vector's own bytes, so the image must not grow from here on.
  store.Base = image.data();
  store.Size = image.size();
  NvarStoreInit(&store, 0, 0, 0);
  // The target is the slot of the current values, so a plain copy would overwrite the passwords in
  // use.
  LoadDefaultFromNvarStore(slot::kPasswords, &store, gCurrentValues.Entry(slot::kPasswords));
  const auto bytes = Cached(slot::kPasswords);
  ASSERT_EQ(bytes.size(), 81u);
  EXPECT_EQ(bytes[0], 0x11);
  // The first 80 bytes keep the current value; byte 80, the last, comes from the default image.
  EXPECT_EQ(bytes[79], 0x11);
  EXPECT_EQ(bytes[80], 0x22);
}

}  // namespace

#include "engine/core/hooks/hooks.h"
#include "engine/core/setup/setup_services.h"
#include "platform/runtime/services.h"

namespace {

// Uses the slot layout of ValueCacheTest to test the services offered to other drivers. These hand
// out the cache's own buffers, so the tests care about addresses and pool use as well as about
// bytes.
class SetupServicesTest : public ValueCacheTest {
 protected:
  void TearDown() override {
    // Cleared before the caches are taken down, so that a buffer lent in one test has no effect on
    // the next.
    gCacheBuffersLent = FALSE;
    ValueCacheTest::TearDown();
  }
};

TEST_F(SetupServicesTest, ACachedVariableIsHandedOutLiveByItsWholeName) {
  Build(1, {{0, {u"Setup", {1, 2, 3}}}});
  void* buffer = nullptr;
  UINTN size = 0;
  ASSERT_EQ(gSetupServices.GetVariableCacheBuffer(u"Setup", &kFormsTestGuid, &buffer, &size), EFI_SUCCESS);
  // The caller gets the cache's buffer itself and not a copy, so it must not free it.
  EXPECT_EQ(buffer, gCurrentValues.Entries[0].Buffer);
  EXPECT_EQ(size, 3u);
  // A leading part of a name is no match.
  EXPECT_EQ(gSetupServices.GetVariableCacheBuffer(u"Set", &kFormsTestGuid, &buffer, &size), EFI_NOT_FOUND);
  // A byte written through it is what the next write of the slot stores.
  static_cast<UINT8*>(buffer)[1] = 9;
  // The source of this write is the very buffer that the reload afterwards fills again.
  ASSERT_EQ(WriteVariableByIndex(0, gCurrentValues.Entries[0].Buffer, 3), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Variables().Read(u"Setup", kFormsTestGuid)->data, (std::vector<UINT8>{1, 9, 3}));
  // The lent buffer keeps its address across the reload.
  EXPECT_EQ(gCurrentValues.Entries[0].Buffer, buffer);
}

// Setup enters again after a failed boot and rebuilds the cache each time: a driver that holds
// a lent buffer reads the new value there, and the rebuilds allocate nothing that stays.
TEST_F(SetupServicesTest, RebuildsKeepLentBuffersInPlaceWithoutGrowingThePool) {
  // One variable will keep its size and the other will grow from two bytes to three, the two cases
  // a rebuild must tell apart.
  Build(2, {{0, {u"Setup", {1, 2, 3}}}, {1, {u"Longer", {4, 5}}}});
  void* buffer = nullptr;
  UINTN size = 0;
  ASSERT_EQ(gSetupServices.GetVariableCacheBuffer(u"Setup", &kFormsTestGuid, &buffer, &size), EFI_SUCCESS);
  void* longer = gCurrentValues.Entries[1].Buffer;
  // These writes go to the store behind the cache's back, so the new values can reach the slots
  // through the rebuild alone.
  firmware_.Variables().Write(u"Setup", kFormsTestGuid, 7, {7, 8, 9});
  firmware_.Variables().Write(u"Longer", kFormsTestGuid, 7, {4, 5, 6});
  ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(gCurrentValues.Entries[0].Buffer, buffer);
  EXPECT_EQ(Cached(0), (std::vector<UINT8>{7, 8, 9}));
  // A value whose size changed takes a new buffer; the old one stays for whoever holds it.
  EXPECT_NE(gCurrentValues.Entries[1].Buffer, longer);
  EXPECT_TRUE(firmware_.Pool().IsLive(longer));
  EXPECT_EQ(Cached(1), (std::vector<UINT8>{4, 5, 6}));
  // Measured after the size change. Five more rebuilds with unchanged sizes must reuse the
  // buffers, so the number of live bytes stays the same.
  const UINTN live = firmware_.Pool().LiveBytes();
  for (int entry = 0; entry < 5; ++entry) ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Pool().LiveBytes(), live);
  EXPECT_EQ(gCurrentValues.Entries[0].Buffer, buffer);
  // The holder of the old buffer gives it back.
  IgnoreStatus(gBS->FreePool(longer));
}

// What the POST services' message box was asked to show, and the answer it gives.
struct ShownBox {
  std::u16string title, text;
  UINT32 type = 0;
};
std::vector<ShownBox> gShown;
EFI_STATUS gBoxAnswer = EFI_SUCCESS;
// Sets the selection to 1 whatever status it returns, so a failed box also leaves a button index
// behind.
EFI_STATUS EFIAPI RecordBox(const CHAR16* title, const CHAR16* message, UINT32 type, UINT8* selection) {
  gShown.push_back({title, message, type});
  *selection = 1;
  return gBoxAnswer;
}

TEST_F(SetupServicesTest, AMessageBoxOfStringIdsShowsTheirTextsThroughThePostServices) {
  MESSAGE_BOX_DESCRIPTOR box = {};
  box.TitleStringId = AddString(u"Caution");
  box.HiiHandle = handle_;
  box.TextStringId = AddString(u"Really go on?");
  // Without the POST services nothing can be shown.
  EXPECT_EQ(gSetupServices.ShowStringIdMessageBox(&box, 2), 255);

  POST_SERVICES_PROTOCOL services = {};
  services.ShowMessageBox = RecordBox;
  EFI_HANDLE handle = nullptr;
  // A null handle makes the database create one. From here on the service can find the POST
  // services.
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &POST_SERVICES_PROTOCOL::kGuid, &services), EFI_SUCCESS);
  gShown.clear();
  gBoxAnswer = EFI_SUCCESS;
  EXPECT_EQ(gSetupServices.ShowStringIdMessageBox(&box, 2), 1);
  gBoxAnswer = EFI_DEVICE_ERROR;
  // The box failed although its selection says 1; the status comes first and the answer is 255, as
  // it is when no POST services exist.
  EXPECT_EQ(gSetupServices.ShowStringIdMessageBox(&box, 2), 255);
  // The list was cleared after the first attempt, and both later boxes reached the recorder, the
  // failing one too.
  ASSERT_EQ(gShown.size(), 2u);
  EXPECT_EQ(gShown[0].title, u"Caution");
  EXPECT_EQ(gShown[0].text, u"Really go on?");
  EXPECT_EQ(gShown[0].type, 2u);
}

TEST_F(SetupServicesTest, TheEditBoxServiceLeavesTheTypedTextInTheBuffer) {
  // Eight characters: the maximum of 7 passed below and the terminator.
  CHAR16 buffer[8] = u"old";
  // Without the front end the buffer stays as it was.
  EXPECT_EQ(gSetupServices.ShowEditBoxService(nullptr, 5, 6, buffer, 7), nullptr);
  EXPECT_EQ(std::u16string(buffer), u"old");

  // The lambda has to become a plain function pointer and can't capture, but it may use static
  // locals.
  static EFI_HII_HANDLE seenHandle;
  static EFI_STRING_ID seenTitle, seenPrompt;
  static UINT32 seenLength;
  gFrontEnd.ShowEditBox = [](EFI_HII_HANDLE hii, EFI_STRING_ID title, EFI_STRING_ID prompt, CHAR16* text,
                             UINT32 maxLength) {
    seenHandle = hii;
    seenTitle = title;
    seenPrompt = prompt;
    seenLength = maxLength;
    // sizeof includes the terminator: 12 bytes, which fit in the 16 of the buffer.
    memcpy(text, u"typed", sizeof(u"typed"));
    return EFI_SUCCESS;
  };
  // The fixture keeps its handle as a number, so it is turned back into the pointer type that the
  // service takes.
  auto* hii = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_));
  // The service returns null on success too; the typed text comes back in the buffer.
  EXPECT_EQ(gSetupServices.ShowEditBoxService(hii, 5, 6, buffer, 7), nullptr);
  // The front end table is global, so the entry is cleared before anything else can call it.
  gFrontEnd.ShowEditBox = nullptr;
  EXPECT_EQ(std::u16string(buffer), u"typed");
  EXPECT_EQ(seenHandle, hii);
  EXPECT_EQ(seenTitle, 5);
  EXPECT_EQ(seenPrompt, 6);
  EXPECT_EQ(seenLength, 7u);
}

TEST_F(SetupServicesTest, StartingSetupTwiceLeavesOneInterface) {
  Build(1, {{0, {u"Setup", {1}}}});
  // Setup can be started more than once in a boot, and the second run must not install the
  // protocol again on another handle.
  RunHook(HOOK_SETUP_STARTED, nullptr);
  RunHook(HOOK_SETUP_STARTED, nullptr);
  const auto handles = firmware_.Handles().HandlesWith(SETUP_SERVICES_PROTOCOL::kGuid);
  ASSERT_EQ(handles.size(), 1u);
  // The interface is the global gSetupServices, so the test takes it out of the handle database
  // itself.
  IgnoreStatus(
      gBS->UninstallMultipleProtocolInterfaces(handles[0], &SETUP_SERVICES_PROTOCOL::kGuid, &gSetupServices, nullptr));
}

}  // namespace

#include "engine/core/setup/setup_data.h"

namespace {

// Setup data with ten engine-internal variables and one page of two controls: one on the boot
// order (slot 7) and one on slot 9, each with a one-byte default.
class SetupDataTablesTest : public FirmwareTest {
 protected:
  // Builds the data section by section. Each section's offset goes into the 68-byte header when
  // the section begins: strings at 40, page list at 44, controls at 48 and variables at 52. The
  // numbers 12, 32, 40, 72 and 128 used below are the sizes of the list head, the two pages, a
  // control and a variable record.
  void SetUp() override {
    oneOf_ = OneOf(1, 3);
    std::vector<UINT8> blob(68, 0);
    // Writes by offset and not by pointer, because the vector moves its bytes when it grows.
    auto put32 = [&](size_t at, UINT32 v) { memcpy(blob.data() + at, &v, 4); };
    auto align = [&] {
      while (blob.size() % 8 != 0) blob.push_back(0);
    };
    put32(40, static_cast<UINT32>(blob.size()));
    blob.resize(blob.size() + 16, 0);  // screen strings
    align();
    // Page list: two pages, offsets from the blob's start.
    const UINT32 pageList = static_cast<UINT32>(blob.size());
    put32(44, pageList);
    // The list head is a count and two page offsets, 12 bytes. Page 0 is a bare record of 32
    // bytes; page 1 has the record and two 4-byte control offsets, 40 bytes.
    blob.resize(blob.size() + 12 + 32 + 40, 0);
    put32(pageList, 2);
    put32(pageList + 4, pageList + 12);
    put32(pageList + 8, pageList + 12 + 32);
    PAGE_RECORD page = {};
    page.ControlCount = 2;
    page.PageNumber = 1;
    memcpy(blob.data() + pageList + 12 + 32, &page, sizeof(page));
    // Control offsets count from the start of the control area, so the second record, after one of
    // 72 bytes, is at 72.
    put32(pageList + 12 + 32 + 32, 0);
    put32(pageList + 12 + 32 + 36, 72);
    align();
    // Control area: two records of 64 + 2 bytes each, 8-aligned.
    const UINT32 controls = static_cast<UINT32>(blob.size());
    put32(48, controls);
    for (UINT32 slot : {7u, 9u}) {
      CONTROL_RECORD control = {};
      control.VariableSlot = slot;
      control.DefaultSize = 1;
      // The record holds the address of the opcode bytes, so oneOf_ is a member that lives as long
      // as the tables and is not changed again.
      control.Opcode = reinterpret_cast<UINTN>(oneOf_.data());
      // 64 bytes of record and two default bytes are 66, filled up to 72 to keep the next record
      // aligned to 8.
      std::vector<UINT8> bytes(72, 0);
      memcpy(bytes.data(), &control, sizeof(control));
      bytes[64] = 0x11;  // manufacturing
      bytes[65] = 0x22;  // standard
      blob.insert(blob.end(), bytes.begin(), bytes.end());
    }
    // Variable list.
    const UINT32 variables = static_cast<UINT32>(blob.size());
    put32(52, variables);
    const UINT32 count = 10;
    blob.resize(blob.size() + 4 + 4 * count, 0);
    put32(variables, count);
    for (UINT32 i = 0; i < count; ++i) {
      // Offsets count from the start of the variable list. After the count and ten offsets the
      // first record is at 44 and the second at 172.
      put32(variables + 4 + 4 * i, static_cast<UINT32>(4 + 4 * count + 128 * i));
      VARIABLE_RECORD record = {};
      record.Flags = VARIABLE_FLAG_INTERNAL;
      const UINT8* raw = reinterpret_cast<const UINT8*>(&record);
      blob.insert(blob.end(), raw, raw + sizeof(record));
    }
    align();
    // These three header fields share the same eight zero bytes.
    put32(56, static_cast<UINT32>(blob.size()));
    put32(60, static_cast<UINT32>(blob.size()));
    put32(64, static_cast<UINT32>(blob.size()));
    blob.resize(blob.size() + 8, 0);
    blob_ = blob;
    // The global points into the member and not into the local vector, which is gone after SetUp.
    // Tests may patch blob_ in place before they parse it, but must not resize it.
    gSetupData = blob_.data();
    gSetupDataSize = blob_.size();
  }
  void TearDown() override {
    // The caches are freed first, as their buffers come from the pool that is checked for
    // leftovers. After that the pointers into blob_ are cleared, since those bytes go away with
    // the test.
    FreeValueCache(&gCurrentValues);
    FreeValueCache(&gStandardDefaults);
    FreeValueCache(&gManufacturingDefaults);
    FreeLoadedValues();
    gSetupData = nullptr;
    gSetupDataSize = 0;
    gSetupPageList = gSetupVariableList = gSetupPageIdList = gSpecialGuidList = nullptr;
    gSetupControlArea = nullptr;
    gPageBase = nullptr;
    gFirstPageIdRecord = nullptr;
    gTableBounds = {};
    RememberSetupTables();
    ResetTablesToSetupData();
  }
  std::vector<UINT8> blob_;
  std::vector<UINT8> oneOf_;
};

TEST_F(SetupDataTablesTest, PagesAreReadInPlaceAndDefaultsSkipTheOrders) {
  ASSERT_EQ(ParseSetupDataHeader(), EFI_SUCCESS);
  PAGE_RECORD* page = nullptr;
  ASSERT_EQ(GetPageRecord(1, &page), EFI_SUCCESS);
  EXPECT_EQ(page->ControlCount, 2u);
  // The list has pages 0 and 1, so 2 is the first number refused; the question whether it is modal
  // is simply answered with no.
  EXPECT_EQ(GetPageRecord(2, &page), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(IsModalPage(2));

  ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  ASSERT_EQ(LoadNvarDefaults(), EFI_SUCCESS);
  ASSERT_EQ(GetPageRecord(1, &page), EFI_SUCCESS);
  ASSERT_EQ(StoreControlDefaults(page, 0), EFI_SUCCESS);
  EXPECT_EQ(gStandardDefaults.Entries[7].Buffer, nullptr);  // the boot order's come from elsewhere
  ASSERT_EQ(gStandardDefaults.Entries[9].Size, 4u);         // offset 3 + one byte
  EXPECT_EQ(static_cast<UINT8*>(gStandardDefaults.Entries[9].Buffer)[3], 0x22);
  // The byte at 64 of the control record goes to the manufacturing defaults and the one at 65 to
  // the standard defaults.
  EXPECT_EQ(static_cast<UINT8*>(gManufacturingDefaults.Entries[9].Buffer)[3], 0x11);
  EXPECT_EQ(static_cast<UINT8*>(gCurrentValues.Entries[9].Buffer)[3], 0x22);  // above the lowest slot
}

// A page added at run time may belong to a form set whose store is name/value; its defaults
// must be placed by its own form set, not by whichever page happens to be current.
TEST_F(SetupDataTablesTest, PageDefaultsAreResolvedAgainstTheirOwnFormSet) {
  UINT32 pageList = 0;
  UINT32 variables = 0;
  memcpy(&pageList, blob_.data() + 44, 4);
  memcpy(&variables, blob_.data() + 52, 4);
  const UINT64 formSet = 0x77;
  // Page 1's record lies after the 12-byte list head and the 32 bytes of page 0. Its form set
  // becomes 0x77, while page 0 keeps 0.
  memcpy(blob_.data() + pageList + 12 + 32 + offsetof(PAGE_RECORD, Handle), &formSet, sizeof(formSet));
  VARIABLE_RECORD nameValue = {};
  nameValue.Flags = VARIABLE_FLAG_INTERNAL | VARIABLE_FLAG_NAME_VALUE;
  nameValue.VarStoreId = 1;  // the one-of's store
  nameValue.Handle = formSet;
  // Overwrites the record of slot 9: it follows the count, ten offsets and nine records of 128
  // bytes. The patch has to come before the header is parsed.
  memcpy(blob_.data() + variables + 4 + 4 * 10 + 128 * 9, &nameValue, sizeof(nameValue));
  ASSERT_EQ(ParseSetupDataHeader(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  ASSERT_EQ(LoadNvarDefaults(), EFI_SUCCESS);

  gCurrentPage = 0;  // a page of another form set
  // Page 1 is asked for while page 0 is current. With page 0's form set the name/value store would
  // not be matched, and the byte would land at offset 3 as in the test above.
  ASSERT_EQ(StorePageDefaults(1, kDefaultsOnly), EFI_SUCCESS);
  EXPECT_EQ(gCurrentPage, 0u);
  // A name/value question has no offset: its byte is the first of its slot.
  ASSERT_GE(gStandardDefaults.Entries[9].Size, 1u);
  EXPECT_EQ(static_cast<UINT8*>(gStandardDefaults.Entries[9].Buffer)[0], 0x22);
  EXPECT_EQ(static_cast<UINT8*>(gManufacturingDefaults.Entries[9].Buffer)[0], 0x11);
  EXPECT_EQ(gCurrentValues.Entries[9].Buffer, nullptr);  // defaults only
  EXPECT_EQ(StorePageDefaults(2, kDefaultsOnly), EFI_INVALID_PARAMETER);
}

TEST_F(SetupDataTablesTest, AnOffsetOutsideTheDataIsRefused) {
  // The size of the data is the first offset past its end, the smallest one that must be refused.
  // It is put in the header field of the variable list.
  const UINT32 outside = static_cast<UINT32>(blob_.size());
  memcpy(blob_.data() + 52, &outside, 4);
  EXPECT_EQ(ParseSetupDataHeader(), EFI_VOLUME_CORRUPTED);
}

}  // namespace
