#include "update/profile/listing_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An entry with room for its name, as a directory read gives it.
struct Entry {
  EFI_FILE_INFO info;
  CHAR16 more[40];
};

Entry MakeEntry(const std::u16string& name, UINT64 size, bool directory) {
  Entry entry{};
  entry.info.FileSize = size;
  entry.info.Attribute = directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE;
  entry.info.ModificationTime = {2027, 1, 2, 3, 4, 5};
  std::copy(name.begin(), name.end(), entry.info.FileName);
  return entry;
}

TEST(ListingLine, FilesShowTheirSizeAndFoldersTheirMark) {
  CHAR16 line[kListingLineChars];
  Entry file = MakeEntry(u"Q4100.CAP", 249856, false);
  FormatListingLine(file.info, line);
  EXPECT_EQ(std::u16string(line), u"01/02/2027 03:04         249856        Q4100.CAP");
  Entry folder = MakeEntry(u"BIOS", 0, true);
  FormatListingLine(folder.info, line);
  EXPECT_EQ(std::u16string(line), u"01/02/2027 03:04          <DIR>        BIOS");
  // A size past 32 bits shows as its low 32 bits, as the listing always has.
  Entry huge = MakeEntry(u"big.CAP", (1ull << 32) + 7, false);
  FormatListingLine(huge.info, line);
  EXPECT_EQ(std::u16string(line), u"01/02/2027 03:04              7        big.CAP");
}

TEST(ListingLine, PatternsMatchAnywhereInTheName) {
  const std::vector<std::pair<const CHAR16*, bool>> rows = {
      {u"Q4100.CAP", true}, {u"old.CAP.bak", true}, {u"CAP", false}, {u"q4100.cap", false}, {u"", false}};
  for (const auto& [name, holds] : rows) EXPECT_EQ(NameHolds(name, u".CAP"), holds) << std::u16string(name).size();
}

}  // namespace
