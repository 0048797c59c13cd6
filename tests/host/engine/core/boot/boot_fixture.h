/*
 * Gives boot tests a machine whose disks, images and boot variables are all in memory. BootTest
 * points the boot services' image calls at FakeImages, so an engine boot runs through Load and
 * Start there, and a test then reads loads and starts to see what was tried. A test first writes
 * its options with AddBoot and SetOrder and lists in files the paths that should load. Stored
 * orders and cached ones are separate state with separate helpers. TearDown resets the engine's
 * globals, so a derived fixture has to call it.
 */
#pragma once
// The boot options over the fake firmware: Boot#### and Key#### variables in the fake store,
// the setup variables the option lists feed (the cached boot and driver orders), a collation
// protocol for the name patterns, and images that "load" from paths the test lists and record
// what they were started with.

#include <string.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/hot_keys.h"
#include "engine/core/boot/launch.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/format.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/loaded_image.h"
#include "tests/fake/device_paths.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace boot_test {

// Two bytes per character, low byte first on x86: u"A" gives 41 00, and 00 00 after it when
// terminated.
inline std::vector<UINT8> Bytes(const std::u16string& text, bool terminated = true) {
  std::vector<UINT8> bytes(reinterpret_cast<const UINT8*>(text.data()),
                           reinterpret_cast<const UINT8*>(text.data()) + text.size() * 2);
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// EFI_LOAD_OPTION bytes.
inline std::vector<UINT8> LoadOption(UINT32 attributes, const std::u16string& description,
                                     const std::vector<UINT8>& path, const std::vector<UINT8>& optional = {}) {
  // Attributes take bytes 0 to 3 and the path length bytes 4 and 5. The optional data has no
  // length of its own: it is whatever follows the path. With the description u"Hi" the path starts
  // at 6 + 6 = 12.
  std::vector<UINT8> bytes(6);
  memcpy(bytes.data(), &attributes, 4);
  const UINT16 length = static_cast<UINT16>(path.size());
  memcpy(bytes.data() + 4, &length, 2);
  const auto text = Bytes(description);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.insert(bytes.end(), path.begin(), path.end());
  bytes.insert(bytes.end(), optional.begin(), optional.end());
  return bytes;
}

// The node's text includes its terminator, and the end node closes the path so that code walking
// it knows where to stop.
inline std::vector<UINT8> FilePath(const std::u16string& name) {
  DevicePathBuilder builder;
  const auto text = Bytes(name);
  builder.Node(device_path::kMedia, device_path::kMediaFilePath, text.data(), text.size()).End();
  return builder.Bytes();
}

// A case-blind MetaiMatch over literal characters and [x-y] sets, as the patterns use.
struct FakeCollation {
  EFI_UNICODE_COLLATION_PROTOCOL protocol{};

  static CHAR16 Lower(CHAR16 c) { return c >= u'A' && c <= u'Z' ? static_cast<CHAR16>(c - u'A' + u'a') : c; }
  static BOOLEAN EFIAPI Match(EFI_UNICODE_COLLATION_PROTOCOL*, const CHAR16* string, const CHAR16* pattern) {
    // Each pass uses up one character of the string and one literal or set of the pattern.
    // "Boot[0-9a-f]" matches "BootA", but "Boot12" fails at the return below because its 2 is left
    // over.
    for (; *pattern != 0; ++string) {
      if (*string == 0) return FALSE;
      const CHAR16 c = Lower(*string);
      if (*pattern == u'[') {
        bool hit = false;
        // The set is walked to its end even after a hit, so that pattern stands on the closing
        // bracket afterwards. A range takes three characters: two skipped in the body and one by
        // the loop.
        for (++pattern; *pattern != u']' && *pattern != 0; ++pattern) {
          if (pattern[1] == u'-' && pattern[2] != 0) {
            hit = hit || (c >= Lower(pattern[0]) && c <= Lower(pattern[2]));
            pattern += 2;
          } else {
            hit = hit || c == Lower(*pattern);
          }
        }
        // Ending on the terminator means the set was not closed, which counts as no match.
        if (!hit || *pattern == 0) return FALSE;
        ++pattern;
      } else {
        if (c != Lower(*pattern)) return FALSE;
        ++pattern;
      }
    }
    return *string == 0;
  }
};

// Images the launcher may load: a path (as bytes) that "holds" an image, with what its start
// answers. Every load and start is recorded.
struct FakeImages {
  struct Started {
    std::vector<UINT8> path;
    std::vector<UINT8> loadOptions;
    std::optional<std::vector<UINT8>> bootCurrent;
  };
  // A path listed with an error status fails its load with that status; a path not listed at all
  // gets refusal.
  std::map<std::vector<UINT8>, EFI_STATUS> files;
  std::vector<std::vector<UINT8>> loads;
  std::vector<Started> starts;
  // What a start answers: the image's own result where one is listed, else startResult.
  std::map<std::vector<UINT8>, EFI_STATUS> startResults;
  EFI_STATUS startResult = EFI_SUCCESS;
  EFI_STATUS refusal = EFI_NOT_FOUND;
  // A deque, because growing it at the end leaves earlier elements in place. The installed
  // protocols point at these elements, and a vector would move them.
  std::deque<EFI_LOADED_IMAGE_PROTOCOL> images;
  std::map<EFI_HANDLE, std::vector<UINT8>> pathOf;
  FakeVariables* variables = nullptr;

  // The boot service calls carry no context argument, so the static functions find their object
  // here. It must be set before the first load or start, as neither checks it.
  static FakeImages*& Active() {
    static FakeImages* active = nullptr;
    return active;
  }
  static EFI_STATUS EFIAPI Load(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL* path, void*, UINTN, EFI_HANDLE* image) {
    FakeImages& self = *Active();
    const auto bytes = DevicePathBytes(path).value_or(std::vector<UINT8>{});
    // Recorded before the lookup, so loads holds the failed attempts as well.
    self.loads.push_back(bytes);
    const auto found = self.files.find(bytes);
    if (found == self.files.end()) return self.refusal;
    if (EFI_ERROR(found->second)) return found->second;
    self.images.emplace_back();
    *image = nullptr;
    // The null handle asks for a new one, so loading the same path twice gives two images.
    RETURN_IF_ERROR(gBS->InstallProtocolInterface(image, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                                  &self.images.back()));
    self.pathOf[*image] = bytes;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Start(EFI_HANDLE image, UINTN*, CHAR16**) {
    FakeImages& self = *Active();
    void* interface = nullptr;
    RETURN_IF_ERROR(gBS->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, &interface));
    auto* loaded = static_cast<EFI_LOADED_IMAGE_PROTOCOL*>(interface);
    // Everything is copied before the image is unloaded below. BootCurrent is read now because it
    // tells which option was being booted at this moment and may be gone once the boot is over.
    Started started;
    started.path = self.pathOf[image];
    const auto* options = static_cast<const UINT8*>(loaded->LoadOptions);
    if (options != nullptr) started.loadOptions.assign(options, options + loaded->LoadOptionsSize);
    if (auto current = self.variables->Read(u"BootCurrent", EFI_GLOBAL_VARIABLE)) started.bootCurrent = current->data;
    self.starts.push_back(started);
    // The image is unloaded whatever it answers, as an application that has returned would be.
    // Starting the same handle again fails at the protocol lookup, so each start needs its own
    // load.
    IgnoreStatus(Unload(image));
    const auto own = self.startResults.find(started.path);
    return own != self.startResults.end() ? own->second : self.startResult;
  }
  static EFI_STATUS EFIAPI Unload(EFI_HANDLE image) {
    void* interface = nullptr;
    RETURN_IF_ERROR(gBS->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, &interface));
    return gBS->UninstallProtocolInterface(image, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, interface);
  }
};

// A block device (whole disk or partition) with its device path.
struct FakeDisk {
  EFI_BLOCK_IO_MEDIA media{};
  EFI_BLOCK_IO_PROTOCOL blockIo{};
  std::vector<UINT8> path;
  EFI_HANDLE handle = nullptr;

  // Any block reads as zeros, so the disk carries no partition table or file system.
  static EFI_STATUS EFIAPI Read(EFI_BLOCK_IO_PROTOCOL*, UINT32, EFI_LBA, UINTN size, void* buffer) {
    memset(buffer, 0, size);
    return EFI_SUCCESS;
  }
};

}  // namespace boot_test

class BootTest : public FormsTest {
 protected:
  // The slots the option lists use: 7 the boot order, 8 the legacy order, 11, 12 and 22 the
  // counts, 23 the driver order; the rest engine-internal.
  void SetUp() override {
    FormsTest::SetUp();
    collation_.protocol.MetaiMatch = boot_test::FakeCollation::Match;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_UNICODE_COLLATION_PROTOCOL::kGuid2, EFI_NATIVE_INTERFACE,
                                            &collation_.protocol),
              EFI_SUCCESS);
    images_.variables = &firmware_.Variables();
    boot_test::FakeImages::Active() = &images_;
    gBS->LoadImage = boot_test::FakeImages::Load;
    gBS->StartImage = boot_test::FakeImages::Start;
    gBS->UnloadImage = boot_test::FakeImages::Unload;
    // Records are appended in turn, so the loop index becomes the slot and the store id is one
    // more: slot 7 has id 8. Leaving one out would shift every later slot.
    for (UINT32 slot = 0; slot < 24; ++slot) {
      if (slot == 7) {
        AddGlobal(u"BootOrder");
      } else if (slot == 23) {
        AddGlobal(u"DriverOrder");
      } else {
        AddVariable(u"Internal", static_cast<UINT16>(slot + 1), {}, VARIABLE_FLAG_INTERNAL);
      }
    }
    JoinTables();
  }
  void TearDown() override {
    FreeBootAndDriverOptions();
    ClearBootOptionHotKeys();
    CloseShellWatch();
    gBootFlow = 0;
    gPostStatus = 0;
    // Cleared because images_ dies with this test, and the static pointer would outlive it.
    boot_test::FakeImages::Active() = nullptr;
    FormsTest::TearDown();
  }

  void AddGlobal(const std::u16string& name) {
    VARIABLE_RECORD record = {};
    record.Guid = EFI_GLOBAL_VARIABLE;
    // The terminator comes from the zeroed record, so the name must be shorter than the Name
    // field.
    memcpy(record.Name, name.data(), name.size() * 2);
    record.Attributes = 7;
    record.VarStoreId = static_cast<UINT16>(VariableCount() + 1);
    record.Flags = VARIABLE_FLAG_EFI;
    record.Handle = handle_;
    ASSERT_EQ(AppendVariableRecord(&record), EFI_SUCCESS);
  }

  void SetGlobal(const std::u16string& name, std::vector<UINT8> bytes, UINT32 attributes = 7) {
    firmware_.Variables().Write(name, EFI_GLOBAL_VARIABLE, attributes, std::move(bytes));
  }
  // Tells a missing variable, nullopt, from one that exists with no data. Order below returns an
  // empty list for both.
  std::optional<std::vector<UINT8>> Global(const std::u16string& name) {
    auto variable = firmware_.Variables().Read(name, EFI_GLOBAL_VARIABLE);
    if (!variable) return std::nullopt;
    return variable->data;
  }
  // The numbers are stored as consecutive 16-bit values: {1, 2} becomes 01 00 02 00.
  void SetOrder(const std::u16string& name, std::vector<UINT16> numbers) {
    std::vector<UINT8> bytes(numbers.size() * 2);
    memcpy(bytes.data(), numbers.data(), bytes.size());
    SetGlobal(name, bytes);
  }
  std::vector<UINT16> Order(const std::u16string& name) {
    const auto bytes = Global(name);
    if (!bytes) return {};
    // Half an entry at the end is dropped: 5 bytes give 2 numbers, and only 4 bytes are copied.
    std::vector<UINT16> numbers(bytes->size() / 2);
    memcpy(numbers.data(), bytes->data(), numbers.size() * 2);
    return numbers;
  }
  std::vector<UINT16> CachedOrder(UINT32 slot) {
    const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
    if (entry == nullptr || entry->Buffer == nullptr) return {};
    std::vector<UINT16> numbers(entry->Size / 2);
    memcpy(numbers.data(), entry->Buffer, numbers.size() * 2);
    return numbers;
  }
  // Changes only the cache, not the stored variable. The new buffer comes from the pool because
  // the old one is released to it here, and a later call will release this one the same way. The
  // slot must already exist.
  void SetCachedOrder(UINT32 slot, std::vector<UINT16> numbers) {
    VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
    IgnoreStatus(FreePoolAndClear(&entry->Buffer));
    entry->Buffer = PoolAlloc(numbers.size() * 2);
    memcpy(entry->Buffer, numbers.data(), numbers.size() * 2);
    entry->Size = numbers.size() * 2;
  }

  // Boot#### with a file path of its own name, so each option loads from a path of its own.
  std::vector<UINT8> AddBoot(UINT16 number, UINT32 attributes = kLoadOptionActive, std::vector<UINT8> optional = {}) {
    CHAR16 name[16];
    // Four uppercase hex digits, as the boot manager names its options: number 26 becomes
    // Boot001A, with the path \optBoot001A. The option is not added to BootOrder; SetOrder does
    // that.
    FormatStringN(name, 16, u"Boot%04X", static_cast<UINT64>(number));
    const auto path = boot_test::FilePath(std::u16string(u"\\opt") + name);
    SetGlobal(name, boot_test::LoadOption(attributes, std::u16string(u"Option ") + name, path, optional));
    return path;
  }
  std::vector<UINT16> Numbers(const BOOT_OPTION_RECORD* records, UINTN count) {
    std::vector<UINT16> numbers;
    for (UINTN i = 0; i < count; ++i) numbers.push_back(records[i].Number);
    return numbers;
  }

  // The installed protocols point into disk, so it must stay in place, with its path unchanged,
  // for as long as the firmware may use the handle.
  EFI_HANDLE AddDisk(boot_test::FakeDisk& disk, std::vector<UINT8> path, UINT64 blocks, UINT32 blockSize,
                     bool partition = false) {
    disk.path = std::move(path);
    disk.media.MediaPresent = TRUE;
    disk.media.LogicalPartition = partition ? TRUE : FALSE;
    disk.media.BlockSize = blockSize;
    // LastBlock is the index of the last block, not a count: 2048 blocks give 2047. At least one
    // block is needed, as 0 would wrap to the largest value.
    disk.media.LastBlock = blocks - 1;
    disk.blockIo.Media = &disk.media;
    disk.blockIo.ReadBlocks = boot_test::FakeDisk::Read;
    EXPECT_EQ(
        gBS->InstallProtocolInterface(&disk.handle, &EFI_BLOCK_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &disk.blockIo),
        EFI_SUCCESS);
    // The first install filled in the handle, so the path lands on the same one and the engine can
    // get from the block device to its path.
    EXPECT_EQ(gBS->InstallProtocolInterface(&disk.handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            disk.path.data()),
              EFI_SUCCESS);
    return disk.handle;
  }

  boot_test::FakeCollation collation_;
  boot_test::FakeImages images_;
};
