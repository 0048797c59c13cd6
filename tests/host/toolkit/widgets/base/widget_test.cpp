#include "tests/host/toolkit/widgets/base/widget_test.h"

#include <cstring>

#include "platform/protocols/gui_resource.h"
#include "platform/runtime/services.h"
#include "toolkit/runtime/image_cache.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"

std::vector<HandlerCall> WidgetTest::calls;
UINTN WidgetTest::copyBytes = 0;

namespace {

// A BMP of `width` x 1 pixels: the two cursor pictures differ by their width.
std::vector<UINT8> TinyBmp(UINT32 width) {
  std::vector<UINT8> bytes(54 + 4 * width, 0);
  const auto put32 = [&](size_t at, UINT32 v) { std::memcpy(&bytes[at], &v, 4); };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<UINT32>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, 1);
  bytes[26] = 1;
  bytes[28] = 32;
  for (UINT32 i = 0; i < width; ++i) put32(54 + 4 * i, 0xFF336699);
  return bytes;
}

std::vector<UINT8> gArrow;
std::vector<UINT8> gHand;

EFI_STATUS EFIAPI OpenFile(const EFI_GUID*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI CloseFile(const EFI_GUID*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI GetImage(const EFI_GUID*, UINT32 index, const void** buffer, UINTN* size) {
  const std::vector<UINT8>* picture = index == kCursorArrowImage  ? &gArrow
                                      : index == kCursorHandImage ? &gHand
                                                                  : nullptr;
  if (picture == nullptr) return EFI_NOT_FOUND;
  *buffer = picture->data();
  *size = picture->size();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetFrame(const EFI_GUID*, UINT32, UINT32, INT32, const void**, UINTN*) { return EFI_NOT_FOUND; }

GUI_RESOURCE_PROTOCOL gResources = {0, {}, OpenFile, GetImage, CloseFile, GetFrame};

}  // namespace

EventRecorder::EventRecorder(CRenderNode* parent) : CComponent(parent) {}

void WidgetTest::SetUp() {
  ToolkitTest::SetUp();
  calls.clear();
  copyBytes = 0;
  if (gArrow.empty()) {
    gArrow = TinyBmp(1);
    gHand = TinyBmp(2);
  }
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &GUI_RESOURCE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gResources),
            EFI_SUCCESS);
  router_ = CPointerRouter::Instance();
  router_->PushRoot(root_);
  router_->Focus()->ClearFocusables();
  cursor_ = new CRenderNode(root_);
  compositor_->SetCursorNode(cursor_);
}

void WidgetTest::TearDown() {
  router_->Focus()->ClearFocusables();
  router_->PopRoot();
  compositor_->SetCursorNode(nullptr);
  ToolkitTest::TearDown();
}

EventRecorder* WidgetTest::MakeParent() {
  auto* parent = new EventRecorder(root_);
  parent->GetNode()->SetWidth(kWidth);
  parent->GetNode()->SetHeight(kHeight);
  return Adopt(parent);
}

UINT16 WidgetTest::CursorPicture() const {
  const gfx::Bitmap* image = cursor_->GetImage();
  if (image == nullptr) return 0;
  return image->Width() == 1 ? kCursorArrowImage : image->Width() == 2 ? kCursorHandImage : 0;
}

void WidgetTest::PressKey(CHAR16 character, UINT16 scanCode) {
  firmware_.ConIn().PushKey(character, scanCode);
  CUISystem::Instance()->RunOnce(false);
}

void WidgetTest::MakeInteractive(CControl* control) {
  control->SetItemData(&item_);
  control->SetEventHandler(Record);
  control->SetSelectable(true);
}

void WidgetTest::Record(void* item, const WIDGET_EVENT* event, void* value) {
  UINT64 copied = 0;
  if (value != nullptr && copyBytes != 0) std::memcpy(&copied, value, copyBytes < 8 ? copyBytes : 8);
  calls.push_back({item, event->Code, value, copied});
}
