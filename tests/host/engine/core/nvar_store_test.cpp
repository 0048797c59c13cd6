// Variables read back out of NVAR images built record by record.

#include "engine/core/nvar/nvar_store.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr EFI_GUID kVendor = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr EFI_GUID kOther = {0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};

struct RecordSpec {
  UINT8 flags = NVAR_FLAG_ENTRY | NVAR_FLAG_GUID_IN_RECORD;
  std::u16string name = u"Setup";
  EFI_GUID guid = kVendor;
  UINT8 guidIndex = 0;
  std::vector<UINT8> data;
  UINT32 next = kNvarNoNext;
  std::vector<UINT8> extended;  // the extended header's bytes before its size field
};

std::vector<UINT8> Record(const RecordSpec& spec) {
  std::vector<UINT8> body;
  if ((spec.flags & NVAR_FLAG_DATA_ONLY) == 0) {
    if ((spec.flags & NVAR_FLAG_GUID_IN_RECORD) != 0) {
      const auto* g = reinterpret_cast<const UINT8*>(&spec.guid);
      body.insert(body.end(), g, g + 16);
    } else {
      body.push_back(spec.guidIndex);
    }
    for (char16_t c : spec.name) {
      if ((spec.flags & NVAR_FLAG_ASCII_NAME) != 0) {
        body.push_back(static_cast<UINT8>(c));
      } else {
        body.push_back(static_cast<UINT8>(c));
        body.push_back(static_cast<UINT8>(c >> 8));
      }
    }
    body.push_back(0);
    if ((spec.flags & NVAR_FLAG_ASCII_NAME) == 0) body.push_back(0);
  }
  body.insert(body.end(), spec.data.begin(), spec.data.end());
  if ((spec.flags & NVAR_FLAG_EXTENDED_HEADER) != 0) {
    body.insert(body.end(), spec.extended.begin(), spec.extended.end());
    const UINT16 size = static_cast<UINT16>(spec.extended.size() + 2);
    body.push_back(static_cast<UINT8>(size));
    body.push_back(static_cast<UINT8>(size >> 8));
  }
  const UINT16 size = static_cast<UINT16>(10 + body.size());
  std::vector<UINT8> record = {'N',
                               'V',
                               'A',
                               'R',
                               static_cast<UINT8>(size),
                               static_cast<UINT8>(size >> 8),
                               static_cast<UINT8>(spec.next),
                               static_cast<UINT8>(spec.next >> 8),
                               static_cast<UINT8>(spec.next >> 16),
                               spec.flags};
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

// Records one after another, free space, then the GUID table at the end.
std::vector<UINT8> Image(const std::vector<std::vector<UINT8>>& records, std::vector<EFI_GUID> guids = {},
                         size_t freeSpace = 32) {
  std::vector<UINT8> image;
  for (const auto& r : records) image.insert(image.end(), r.begin(), r.end());
  image.insert(image.end(), freeSpace, 0xFF);
  for (auto it = guids.rbegin(); it != guids.rend(); ++it) {
    const auto* g = reinterpret_cast<const UINT8*>(&*it);
    image.insert(image.end(), g, g + 16);
  }
  return image;
}

class NvarImage {
 public:
  explicit NvarImage(std::vector<UINT8> bytes) : bytes_(std::move(bytes)) {
    store_.Base = bytes_.data();
    store_.Size = bytes_.size();
    NvarStoreInit(&store_, 0, 0, 0);
  }
  EFI_STATUS Get(const CHAR16* name, const EFI_GUID& guid, std::vector<UINT8>* data) {
    UINTN size = 0;
    EFI_STATUS status = NvarGetVariable(name, &guid, nullptr, &size, nullptr, &store_);
    if (status != EFI_BUFFER_TOO_SMALL) return status;
    data->assign(size, 0);
    return NvarGetVariable(name, &guid, nullptr, &size, data->data(), &store_);
  }
  NVAR_STORE& Store() { return store_; }

 private:
  std::vector<UINT8> bytes_;
  NVAR_STORE store_;
};

TEST(NvarStore, AnErasedImageHoldsNothing) {
  NvarImage image(std::vector<UINT8>(256, 0xFF));
  std::vector<UINT8> data;
  EXPECT_EQ(image.Get(u"Setup", kVendor, &data), EFI_NOT_FOUND);
  EXPECT_EQ(FirstNvarEntry(&image.Store()), nullptr);
}

TEST(NvarStore, FindsVariablesByNameAndGuidInEitherNameFormAndGuidForm) {
  RecordSpec ascii;
  ascii.flags = NVAR_FLAG_ENTRY | NVAR_FLAG_GUID_IN_RECORD | NVAR_FLAG_ASCII_NAME;
  ascii.data = {1, 2, 3};
  RecordSpec indexed;
  indexed.flags = NVAR_FLAG_ENTRY;
  indexed.name = u"Lang";
  indexed.guidIndex = 1;
  indexed.data = {9};
  RecordSpec otherGuid;
  otherGuid.guid = kOther;
  otherGuid.data = {7, 7};
  NvarImage image(Image({Record(otherGuid), Record(ascii), Record(indexed)}, {kVendor, kOther}));

  std::vector<UINT8> data;
  ASSERT_EQ(image.Get(u"Setup", kVendor, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{1, 2, 3}));
  ASSERT_EQ(image.Get(u"Setup", kOther, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{7, 7}));
  ASSERT_EQ(image.Get(u"Lang", kOther, &data), EFI_SUCCESS);  // GUID index 1 is the second table entry
  EXPECT_EQ(data, (std::vector<UINT8>{9}));
  EXPECT_EQ(image.Get(u"Lang", kVendor, &data), EFI_NOT_FOUND);
  EXPECT_EQ(image.Get(u"Set", kVendor, &data), EFI_NOT_FOUND);
  EXPECT_EQ(image.Get(u"Setup1", kVendor, &data), EFI_NOT_FOUND);
}

TEST(NvarStore, AChainOfDataRecordsGivesTheNewestData) {
  // An entry and two data-only records, chained by their next offsets.
  RecordSpec first;
  first.data = {1, 1, 1, 1};
  RecordSpec second;
  second.flags = NVAR_FLAG_DATA_ONLY;
  second.data = {2, 2, 2, 2};
  RecordSpec third;
  third.flags = NVAR_FLAG_DATA_ONLY;
  third.data = {3, 3};
  const auto secondBytes = Record(second);
  first.next = static_cast<UINT32>(Record(first).size());
  second.next = static_cast<UINT32>(secondBytes.size());
  NvarImage image(Image({Record(first), Record(second), Record(third)}));
  std::vector<UINT8> data;
  ASSERT_EQ(image.Get(u"Setup", kVendor, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{3, 3}));
}

TEST(NvarStore, TheChecksumOfAnExtendedHeaderIsChecked) {
  RecordSpec spec;
  spec.flags = NVAR_FLAG_ENTRY | NVAR_FLAG_GUID_IN_RECORD | NVAR_FLAG_EXTENDED_HEADER;
  spec.data = {5, 6};
  spec.extended = {NVAR_EXTENDED_CHECKSUM, 0};  // attributes, then the checksum byte
  auto record = Record(spec);
  // The sum of the flags, the size bytes and everything from offset 10 on must be 0.
  UINT8 sum = static_cast<UINT8>(record[9] + record[4] + record[5]);
  for (size_t i = 10; i < record.size(); ++i) sum = static_cast<UINT8>(sum + record[i]);
  auto good = record;
  good[good.size() - 3] = static_cast<UINT8>(0x100 - sum);
  auto bad = good;
  bad[bad.size() - 3] ^= 1;

  std::vector<UINT8> data;
  NvarImage valid(Image({good}));
  ASSERT_EQ(valid.Get(u"Setup", kVendor, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{5, 6}));  // the extended header is no data
  NvarImage invalid(Image({bad}));
  EXPECT_EQ(invalid.Get(u"Setup", kVendor, &data), EFI_NOT_FOUND);
}

TEST(NvarStore, GetVariableFollowsTheUsualSizeContract) {
  RecordSpec spec;
  spec.data = {1, 2, 3, 4, 5};
  NvarImage image(Image({Record(spec)}));
  UINTN size = 0;
  EXPECT_EQ(NvarGetVariable(u"Setup", &kVendor, nullptr, &size, nullptr, &image.Store()), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 5u);
  UINT8 small[2];
  size = 2;
  EXPECT_EQ(NvarGetVariable(u"Setup", &kVendor, nullptr, &size, small, &image.Store()), EFI_BUFFER_TOO_SMALL);
  size = 3;
  EXPECT_EQ(NvarGetVariable(u"Setup", &kVendor, nullptr, &size, nullptr, &image.Store()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable(nullptr, &kVendor, nullptr, &size, small, &image.Store()), EFI_INVALID_PARAMETER);
}

// Records that cannot be trusted make the image read as shorter, never beyond its end.
TEST(NvarStore, DamagedRecordsAreInvalid) {
  struct Case {
    const char* what;
    std::vector<UINT8> (*make)();
  } cases[] = {
      {"a size that runs past the image",
       [] {
         RecordSpec spec;
         spec.data = {1};
         auto r = Record(spec);
         r[4] = 0xF0;
         r[5] = 0x7F;
         return r;
       }},
      {"a size shorter than its GUID and name",
       [] {
         RecordSpec spec;
         auto r = Record(spec);
         r[4] = 20;
         r[5] = 0;
         r.resize(20);
         return r;
       }},
      {"a name without its end inside the record",
       [] {
         RecordSpec spec;
         auto r = Record(spec);
         r.resize(r.size() - 2);  // the terminator is cut off
         r[4] = static_cast<UINT8>(r.size());
         return r;
       }},
      {"a GUID index beyond the table",
       [] {
         RecordSpec spec;
         spec.flags = NVAR_FLAG_ENTRY;
         spec.guidIndex = 200;
         spec.data = {1};
         return Record(spec);
       }},
      {"a next offset shorter than the record",
       [] {
         RecordSpec spec;
         spec.next = 4;
         return Record(spec);
       }},
      {"an extended header larger than the record",
       [] {
         RecordSpec spec;
         spec.flags = NVAR_FLAG_ENTRY | NVAR_FLAG_GUID_IN_RECORD | NVAR_FLAG_EXTENDED_HEADER;
         auto r = Record(spec);
         r[r.size() - 2] = 0xFF;
         return r;
       }},
  };
  for (const auto& c : cases) {
    NvarImage image(Image({c.make()}, {}, 8));
    std::vector<UINT8> data;
    EXPECT_EQ(image.Get(u"Setup", kVendor, &data), EFI_NOT_FOUND) << c.what;
  }
}

TEST(NvarStore, TheWalkStepsOverAnInvalidRecordWhoseSizeItTrusts) {
  RecordSpec broken;
  broken.data = {1};
  auto first = Record(broken);
  first[0] = 'X';  // bad signature, sound size
  RecordSpec good;
  good.name = u"Next";
  good.data = {4};
  RecordSpec leading;
  leading.name = u"First";
  NvarImage image(Image({Record(leading), first, Record(good)}));
  std::vector<UINT8> data;
  ASSERT_EQ(image.Get(u"Next", kVendor, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{4}));
  // A store whose very first record is broken reads as empty.
  NvarImage headless(Image({first, Record(good)}));
  EXPECT_EQ(headless.Get(u"Next", kVendor, &data), EFI_NOT_FOUND);
}

}  // namespace
