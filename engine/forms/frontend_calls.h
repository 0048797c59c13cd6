#pragma once
// What the forms engine needs of the graphical front end, which lies above it: the front end
// fills these in when it starts. Until then each call answers EFI_UNSUPPORTED.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

using ShowEditBoxCall = EFI_STATUS (*)(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleId, EFI_STRING_ID promptId,
                                       CHAR16* buffer, UINT32 maxLength);

struct FRONT_END_CALLS {
  // Carries out a browser action request that a driver's callback returned.
  EFI_STATUS (*ProcessActionRequest)(UINTN actionRequest) = nullptr;
  // Runs interactive setup over the loaded forms.
  EFI_STATUS (*RunGraphicalSetup)() = nullptr;
  // Runs the exit page's item with this id (save, discard, defaults, ...); EFI_NOT_FOUND when
  // the page has none.
  EFI_STATUS (*RunExitItem)(UINT16 itemId) = nullptr;
  // Shows the modal one-line edit box; the committed text is in `buffer` when it returns.
  ShowEditBoxCall ShowEditBox = nullptr;
  // Form sets that came or went while setup runs: points the form pages and their rows at the
  // engine's new page and control records, by page number and control position.
  EFI_STATUS (*RebindFormPages)() = nullptr;
  // Shows the form page of an engine page, building it on its first visit.
  EFI_STATUS (*ShowFormPage)(UINT16 pageNumber) = nullptr;
  // The engine page whose form page is shown; EFI_NOT_FOUND when none is.
  EFI_STATUS (*ShownFormPage)(UINT16* pageNumber) = nullptr;
};
extern FRONT_END_CALLS gFrontEnd;

inline EFI_STATUS ProcessActionRequest(UINTN actionRequest) {
  return gFrontEnd.ProcessActionRequest != nullptr ? gFrontEnd.ProcessActionRequest(actionRequest) : EFI_UNSUPPORTED;
}
inline EFI_STATUS RunGraphicalSetup() {
  return gFrontEnd.RunGraphicalSetup != nullptr ? gFrontEnd.RunGraphicalSetup() : EFI_UNSUPPORTED;
}
inline EFI_STATUS RunFrontEndExitItem(UINT16 itemId) {
  return gFrontEnd.RunExitItem != nullptr ? gFrontEnd.RunExitItem(itemId) : EFI_UNSUPPORTED;
}
inline EFI_STATUS ShowFrontEndEditBox(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleId, EFI_STRING_ID promptId,
                                      CHAR16* buffer, UINT32 maxLength) {
  return gFrontEnd.ShowEditBox != nullptr ? gFrontEnd.ShowEditBox(hiiHandle, titleId, promptId, buffer, maxLength)
                                          : EFI_UNSUPPORTED;
}
inline EFI_STATUS RebindFrontEndFormPages() {
  return gFrontEnd.RebindFormPages != nullptr ? gFrontEnd.RebindFormPages() : EFI_UNSUPPORTED;
}
inline EFI_STATUS ShowFrontEndFormPage(UINT16 pageNumber) {
  return gFrontEnd.ShowFormPage != nullptr ? gFrontEnd.ShowFormPage(pageNumber) : EFI_UNSUPPORTED;
}
inline EFI_STATUS ShownFrontEndFormPage(UINT16* pageNumber) {
  return gFrontEnd.ShownFormPage != nullptr ? gFrontEnd.ShownFormPage(pageNumber) : EFI_UNSUPPORTED;
}
