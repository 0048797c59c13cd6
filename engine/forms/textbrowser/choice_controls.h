#pragma once
// Questions with a list of options: one-ofs and check boxes show the current option in
// brackets, open a popup list on Enter and step with '+' and '-'; an ordered list shows every
// entry on its own row, and in its open list the entries move up and down.

#include "engine/forms/textbrowser/browser_control.h"

class POPUP_LIST;

struct CHOICE_OPTION {
  UINT16 StringId;
  UINT64 Value;
};

class POPUP_CONTROL : public BROWSER_CONTROL {
 public:
  ~POPUP_CONTROL() override;
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

  UINT8 FocusedPromptForeground = 0;
  UINT8 PromptForeground = 0;
  UINT8 FocusedValueForeground = 0;
  UINT8 FocusedValueBackground = 0;
  UINT8 ValueForeground = 0;
  POPUP_LIST* List = nullptr;
  UINT8 ListClosed = 0;
  UINT64 OptionsHandle = 0;
  UINT16 Current = 0;
  UINT16 OptionCount = 0;
  CHOICE_OPTION* Options = nullptr;
  UINT8 RefreshCountdown = 0;

 protected:
  EFI_STATUS FetchOptions();
  // What Draw shows after the prompt: the current option, or every entry in its stored order.
  virtual void ArrangeOptions() { FindCurrentOption(); }
  virtual void DrawValues(bool greyed);
  // The stored bytes of the question (its storage width, at most 8) as one number.
  bool ReadStoredValue(UINT64* value, bool fromDefaults) const;
  void FindCurrentOption();
  // Hands the current option to the owner and to the driver; FALSE when the control is gone.
  bool WriteChosenOption();
  EFI_STATUS HandleTick();
  void DrawPromptPart(UINT8 foreground);
  void CloseList();
  void StepOrderEntry(bool up);
  bool IsOrderQuestion() const;
  UINT8 ValueAttribute(bool greyed) const;
  void ReportValue(const void* value, UINTN width);

  static void OnListDone(OBJECT* container, OBJECT* list, void* cookie);
};

class ORDERED_LIST_CONTROL : public POPUP_CONTROL {
 public:
  EFI_STATUS Initialize(const CONTROL_RECORD& record) override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS GetControlHeight(UINT16 areaWidth, UINT16* height) override;

 private:
  void ArrangeOptions() override { ArrangeInStoredOrder(); }
  void DrawValues(bool greyed) override;
  void ArrangeInStoredOrder();
  EFI_STATUS MoveEntry(bool up);
  void WriteOrder();
  void RefreshListItems();
  UINT8 EntryWidth() const;
  UINT8 MaxContainers() const;
  ACTION_CODE DragCode(ACTION_EVENT& action, ACTION_CODE code);

  static void OnOrderListDone(OBJECT* container, OBJECT* list, void* cookie);
};

// Set when a popup list reported a selection; the control that acts on it clears it.
extern UINT8 gChoiceMade;
// Set while the pointer holds an ordered list's entry to move it.
extern UINT8 gOrderDragArmed;
