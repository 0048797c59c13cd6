// A drop on the start screen's block list or on the boot page's order list reaches what the
// next save writes: "FPLayoutOrder" for the blocks, "BootOrder" for the boot page.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/values/save.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/layout/node_ids.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/block_order.h"
#include "frontend/pages/fixed_pages.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/save/exit_actions.h"
#include "platform/runtime/services.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

// The ids the list's items carry, in child order.
std::vector<UINT16> ItemIds(CControl* list) {
  std::vector<UINT16> ids;
  for (CRenderNode* c = list->GetContentNode()->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    ids.push_back(static_cast<UINT16>(c->GetId()));
  }
  return ids;
}

// Leaves the list's first item past its last one, as the pointer drops it there.
void DropFirstAtTheEnd(CControl* list) {
  CRenderNode* content = list->GetContentNode();
  CRenderNode* first = content->GetFirstChild();
  CRenderNode* last = content->GetLastChild();
  first->SetX(last->GetX() + 1);
  first->SetY(last->GetY() + 1);
  list->OnPointerUp(0, 0, 0, nullptr);
}

std::vector<UINT16> Words(const std::vector<UINT8>& bytes) {
  std::vector<UINT16> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<UINT16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return words;
}

using FixedPageDragTest = WholeSetupWithBootOptions;

UINTN gSavesEnded = 0;
void EFIAPI SaveEnded(EFI_EVENT, void*) { ++gSavesEnded; }

TEST_F(FixedPageDragTest, DroppedBlocksAndBootEntriesAreWhatTheSavesWrite) {
  std::vector<UINT16> blockIds, blocksAfterDrop, bootIds, bootAfterDrop;
  EFI_STATUS layoutSaved = EFI_NOT_STARTED;
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle)};
  script.push_back(WholeStep::Call([&] {
    ShowPage(gFixedPages.frontPage, nullptr);
    PAGE_NODE* blocks = FindNodeById(gFixedPages.frontPage, front_node::Blocks);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(blocks->widget, nullptr);
    blockIds = ItemIds(blocks->widget);
    DropFirstAtTheEnd(blocks->widget);
    if (gFormPages.blockOrder != nullptr) {
      blocksAfterDrop.assign(gFormPages.blockOrder, gFormPages.blockOrder + gFormPages.blockCount);
    }
    layoutSaved = SaveFrontPageLayout();

    ShowPage(gFixedPages.bootPage, nullptr);
    PAGE_NODE* order = FindNodeById(gFixedPages.bootPage, boot_node::Order);
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->widget, nullptr);
    bootIds = ItemIds(order->widget);
    DropFirstAtTheEnd(order->widget);
    if (gDraggedOrders.bootOrder != nullptr) {
      bootAfterDrop.assign(gDraggedOrders.bootOrder, gDraggedOrders.bootOrder + gDraggedOrders.bootOrderSize / 2);
    }
    // The boot page's Save & Exit, answered Yes: a save, which the drivers that follow saves hear of.
    EFI_EVENT event = nullptr;
    void* registration = nullptr;
    ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SaveEnded, nullptr, &event), EFI_SUCCESS);
    ASSERT_EQ(gBS->RegisterProtocolNotify(const_cast<EFI_GUID*>(&AFTER_SAVE_SIGNAL_GUID), event, &registration),
              EFI_SUCCESS);
    gSavesEnded = 0;
    RunExitAction(exit_action::kWriteBootOrder, ExitAnswer::Yes);
    EXPECT_EQ(gSavesEnded, 1u);
  }));
  Key(script, 0, kScanF7);
  IgnoreStatus(setup_.Run(script));

  // Each block carries its row's index in the start screen's table.
  EXPECT_EQ(blockIds, (std::vector<UINT16>{5, 6, 7, 8, 9}));
  EXPECT_EQ(blocksAfterDrop, (std::vector<UINT16>{6, 7, 8, 9, 5}));
  EXPECT_EQ(layoutSaved, EFI_SUCCESS);
  const auto layout = setup_.Firmware().Variables().Read(u"FPLayoutOrder", kFrontPageLayoutGuid);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(Words(layout->data), (std::vector<UINT16>{6, 7, 8, 9, 5}));

  EXPECT_EQ(bootIds, (std::vector<UINT16>{0x21, 0x22, 0x23}));
  EXPECT_EQ(bootAfterDrop, (std::vector<UINT16>{0x22, 0x23, 0x21}));
  const auto bootOrder = setup_.Firmware().Variables().Read(u"BootOrder", EFI_GLOBAL_VARIABLE);
  ASSERT_TRUE(bootOrder.has_value());
  EXPECT_EQ(Words(bootOrder->data), (std::vector<UINT16>{0x22, 0x23, 0x21}));
}

}  // namespace
