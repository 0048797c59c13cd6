// The folder browser of the updater and the profile dialog over a stick: which entries it
// lists, where a chosen row leads, and the limits of rows and paths.

#include "update/ui/file_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/files/volume_list.h"
#include "frontend/model/item_text.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"
#include "toolkit/widgets/base/value_types.h"
#include "update/ui/page_text.h"

namespace {

using Bus = FakeFileVolume::Bus;
using Choice = CFileBrowser::Choice;
constexpr UINT64 kMib = 1ull << 20;

// The stick carries one folder chain, two capsules whose extensions differ in case, one file that
// only contains ".CAP" in its middle and one unrelated text file, so each rule of the filter has
// an entry that would show its loss.
class FileBrowserTest : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    stick_.folders = {u"\\BIOS", u"\\BIOS\\OLD"};
    stick_.files = {{u"\\Q4100.CAP", {1}},
                    {u"\\notes.txt", {2}},
                    {u"\\BIOS\\q4050.cap", {3}},
                    {u"\\BIOS\\x.CAP.bak", {4}},
                    {u"\\BIOS\\OLD\\Q4008.CAP", {5}}};
    // The stick is a member and so exists before SetUp runs; as the only volume it gets index 0,
    // which is what the tests open.
    ASSERT_EQ(RefreshVolumeList(), EFI_SUCCESS);
  }
  // A destructor body runs before the members and the base class are torn down, so the list is
  // freed while the stick and the fake firmware behind it still exist.
  ~FileBrowserTest() override { FreeVolumeList(); }

  // A row holds more columns before the name, and the name starts after the last pair of spaces.
  // File names in these tests must therefore not contain two spaces in a row.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (UINT64 i = 0; i < browser_.LineCount(); ++i) {
      const std::u16string line = browser_.Lines()[i];
      names.push_back(line.substr(line.rfind(u"  ") + 2));
    }
    return names;
  }
  // The row that lists `name`.
  UINT64 RowOf(const std::u16string& name) {
    const auto names = Names();
    for (UINT64 i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    ADD_FAILURE() << "no row lists this name";
    // ADD_FAILURE does not end the test, so a value must still come back; all ones cannot be
    // mistaken for a row that exists.
    return ~UINT64{0};
  }

  // F1000.CAP, F1001.CAP, ... in the root.
  void AddCapsules(int count) {
    // Starting at 1000 keeps all numbers four digits long, so order by name equals order by
    // number.
    for (int i = 0; i < count; ++i) {
      std::u16string name = u"\\F";
      for (const char c : std::to_string(1000 + i)) name += static_cast<char16_t>(c);
      stick_.files[name + u".CAP"] = {static_cast<UINT8>(i)};
    }
  }

  FakeFileVolume stick_{Bus::Usb, 64 * kMib};
  CFileBrowser browser_{u".CAP", u".cap"};
  CHAR16 file_[kMaxFolderPath + 1] = {};
};

TEST_F(FileBrowserTest, WalksDownAndUpAndNamesTheChosenFile) {
  ASSERT_TRUE(browser_.OpenVolume(0));
  browser_.List();
  // Folders and capsules in either case, matched anywhere in the name; no other file, no ".".
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"BIOS", u"Q4100.CAP"}));

  // Choosing a folder also fills the rows anew: Names() below sees the new folder without another
  // List(). Row numbers from before are stale then, which is why RowOf is asked again for each
  // choice.
  EXPECT_EQ(browser_.Choose(RowOf(u"BIOS"), file_, kMaxFolderPath + 1), Choice::FolderChanged);
  EXPECT_EQ(std::u16string(browser_.Folder()), u"fs0:\\BIOS\\");
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"..", u"OLD", u"q4050.cap", u"x.CAP.bak"}));
  EXPECT_EQ(browser_.Choose(RowOf(u"OLD"), file_, kMaxFolderPath + 1), Choice::FolderChanged);
  EXPECT_EQ(browser_.Choose(RowOf(u"Q4008.CAP"), file_, kMaxFolderPath + 1), Choice::File);
  EXPECT_EQ(std::u16string(file_), u"fs0:\\BIOS\\OLD\\Q4008.CAP");

  EXPECT_EQ(browser_.Choose(RowOf(u".."), file_, kMaxFolderPath + 1), Choice::FolderChanged);
  EXPECT_EQ(std::u16string(browser_.Folder()), u"fs0:\\BIOS\\");
  EXPECT_EQ(browser_.Choose(RowOf(u".."), file_, kMaxFolderPath + 1), Choice::FolderChanged);
  EXPECT_EQ(std::u16string(browser_.Folder()), u"fs0:\\");
  // The line count is one past the last row, the smallest row number that must be refused.
  EXPECT_EQ(browser_.Choose(browser_.LineCount(), file_, kMaxFolderPath + 1), Choice::Nothing);
  EXPECT_FALSE(browser_.OpenVolume(1));
}

TEST_F(FileBrowserTest, RowsPastTheFirst256PickTheirOwnFile) {
  AddCapsules(300);
  ASSERT_TRUE(browser_.OpenVolume(0));
  browser_.List();
  // 300 added capsules, the folder BIOS and Q4100.CAP; notes.txt is filtered out and the root has
  // no "..".
  ASSERT_EQ(browser_.LineCount(), 302u);
  // With rows in name order BIOS is row 0 and F1290.CAP is row 291. Cut to 8 bits that would be
  // row 35, F1034.CAP.
  EXPECT_EQ(browser_.Choose(RowOf(u"F1290.CAP"), file_, kMaxFolderPath + 1), Choice::File);
  EXPECT_EQ(std::u16string(file_), u"fs0:\\F1290.CAP");
}

// The list callback is a plain function without a parameter for the browser, so the test must set
// this before the list is bound.
CFileBrowser* gListed = nullptr;
void ListFunction(PAGE_ITEM* item, void* value) {
  if (ListRequest(value) == kFillRequest) FillOptionList(item, gListed->Lines(), gListed->LineCount());
}

TEST_F(FileBrowserTest, TheFileListWidgetGetsEveryRowOfALargeFolder) {
  AddCapsules(300);
  ASSERT_TRUE(browser_.OpenVolume(0));
  browser_.List();
  gListed = &browser_;
  PAGE_NODE* root = NewPageNode(nullptr);
  PAGE_NODE* fileList = NewPageNode(NewFrontEndItem(ITEM_HANDLED_OPTIONS));
  ASSERT_NE(root, nullptr);
  ASSERT_NE(fileList, nullptr);
  AppendChildNode(root, fileList);
  // BindOptionList looks for this id below the root, so the node needs both its parent and its id
  // first.
  fileList->nodeId = 1;
  BindOptionList(root, 1, ListFunction);
  DATA_RECORD* record = nullptr;
  BuildValueDescriptors(fileList, &record);
  ASSERT_NE(record, nullptr);
  const auto* list = reinterpret_cast<const OPTION_LIST_RECORD*>(record);
  ASSERT_EQ(list->Count, browser_.LineCount());
  const UINT64 last = browser_.LineCount() - 1;
  EXPECT_EQ(std::u16string(list->Entries[last].Text), std::u16string(browser_.Lines()[last]));
  FreeDataRecord(record, DataKind::OptionList);
  FreeNodeTree(&root);
}

TEST_F(FileBrowserTest, AFolderThatWouldPassThePathLimitIsNotEntered) {
  // Nested folders of 100 characters: the fourth would take the path past its limit.
  std::u16string path;
  for (int depth = 0; depth < 4; ++depth) {
    path += u"\\" + std::u16string(99, static_cast<char16_t>(u'a' + depth));
    stick_.folders.insert(path);
  }
  ASSERT_TRUE(browser_.OpenVolume(0));
  browser_.List();
  for (int depth = 0; depth < 3; ++depth) {
    const std::u16string name(99, static_cast<char16_t>(u'a' + depth));
    ASSERT_EQ(browser_.Choose(RowOf(name), file_, kMaxFolderPath + 1), Choice::FolderChanged);
  }
  // "fs0:\" and three names of 99 characters, each with its backslash, make 5 + 300 = 305
  // characters. The fourth folder would make 405, so it must be refused and the current folder
  // left as it was.
  const std::u16string before = browser_.Folder();
  EXPECT_EQ(browser_.Choose(RowOf(std::u16string(99, u'd')), file_, kMaxFolderPath + 1), Choice::Nothing);
  EXPECT_EQ(std::u16string(browser_.Folder()), before);
  EXPECT_LE(before.size(), kMaxFolderPath);
}

}  // namespace
