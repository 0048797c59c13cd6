#pragma once
// The controls that move between pages: the strip of top-level page titles at the top of
// every page (Left and Right), and the submenu line that opens its destination page (Enter).

#include "engine/forms/textbrowser/browser_control.h"

struct PAGE_TAB {
  UINT64 Handle;
  UINT16 PageNumber;
  UINT16 TitleStringId;
};

class PAGE_TABS_CONTROL : public BROWSER_CONTROL {
 public:
  static constexpr UINT16 kNoTab = 0xFFFF;

  ~PAGE_TABS_CONTROL() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  // The strip never refuses the focus.
  EFI_STATUS SetFocus(BOOLEAN focused) override { return StoreFocus(focused); }
  EFI_STATUS SetDimensions(UINT16 width, UINT16 height) override;
  EFI_STATUS GetControlHeight(UINT16, UINT16*) override { return EFI_UNSUPPORTED; }

  UINT8 SelectedForeground = 0;
  UINT8 SelectedBackground = 0;
  UINT16 TabCount = 0;
  // kNoTab on a sub page whose parents never lead to a top-level page: nothing is marked.
  UINT16 CurrentTab = 0;
  UINT8 SubPage = 0;
  UINT16 StripWidth = 0;
  UINT16 FirstTabShown = 0;
  UINT16 ScreenfulsBefore = 0;
  UINT16 ScreenfulCount = 0;
  UINT16 TabsInScreenful = 0;
  PAGE_TAB* Tabs = nullptr;

 private:
  void AppendTabs();
  void FindTopLevelAncestor();
  void Select(UINT16 tab);
  UINTN TitleColumns(UINT16 tab) const;
  void ComputeScreenfuls();
};

class SUBMENU_CONTROL : public BROWSER_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedPromptForeground = 0;
  UINT8 PromptForeground = 0;
  UINT8 FocusedBackground = 0;
  UINT8 RefreshCountdown = 0;

 private:
  CHAR16* Line() const;
  void SendDestination(UINT16 page);
};
