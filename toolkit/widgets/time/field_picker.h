#pragma once
// The field picker: what the date picker (type 1010) and the time picker (type 1011) share.
// Closed, it shows its EFI_TIME value as one line of text. Enter opens a panel of three
// numeric fields, each with an up and a down step button, and a Set and a Cancel button;
// left and right move between the fields (wrapping), up and down step the focused field,
// Enter or Set writes the fields back and reports the value, Escape or a click outside
// closes without writing. The two pickers differ only in which members of the EFI_TIME they
// edit, how a field steps and how it is written.

#include "toolkit/runtime/deferred_update.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CButton;
class CPinnedLayout;

// The pickers' own layout attributes: pictures of the step, Set and Cancel buttons by GUID,
// by resource file and by index, and the size of the field labels.
namespace picker_attr {
inline constexpr Attr kUpImage = static_cast<Attr>(519);  // 519, 521, 522: normal, hover, focused
inline constexpr Attr kDownImage = static_cast<Attr>(523);
inline constexpr Attr kFieldWidth = static_cast<Attr>(527);
inline constexpr Attr kFieldHeight = static_cast<Attr>(528);
inline constexpr Attr kSetImage = static_cast<Attr>(529);
inline constexpr Attr kCancelImage = static_cast<Attr>(533);
inline constexpr Attr kUpFile = static_cast<Attr>(565);      // 565, 567, 568
inline constexpr Attr kDownFile = static_cast<Attr>(569);    // 569, 571, 573
inline constexpr Attr kSetFile = static_cast<Attr>(574);     // 574, 576, 577
inline constexpr Attr kCancelFile = static_cast<Attr>(578);  // 578, 580, 581
inline constexpr Attr kUpIndex = static_cast<Attr>(582);     // 582, 584, 585
inline constexpr Attr kDownIndex = static_cast<Attr>(586);
inline constexpr Attr kSetIndex = static_cast<Attr>(590);
inline constexpr Attr kCancelIndex = static_cast<Attr>(594);
}  // namespace picker_attr

class CFieldPicker : public CControl {
 public:
  static constexpr UINT32 kFields = 3;
  // Button groups, in the order their pictures are kept.
  enum class Group : UINT32 { Up = 0, Down = 1, Set = 2, Cancel = 3 };
  static constexpr UINT32 kGroups = 4;
  // The three pictures a button shows.
  static constexpr UINT32 kPicturesPerGroup = 3;  // normal, hover, focused

  void OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  // The picker itself takes no click and shows no hover.
  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {}
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {}
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {}
  bool OnKey(UINT32 action) override;
  void OnFocus() override { OnFocusStyled(); }
  void OnBlur() override { OnBlurStyled(); }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void RunAction() override {}
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override { SetStateShowStyled(newState); }
  // The record belongs to the page code: it is forgotten, never freed.
  void SetDataRecord(DATA_RECORD* record) override;
  CRenderNode* GetContentNode() override { return title_ != nullptr ? title_->GetNode() : nullptr; }
  void UpdateStateStyle() override;

  bool IsOpen() const { return open_; }
  INT32 FieldValue(UINT32 field) const { return fieldValues_[field]; }
  const CHAR16* FieldText(UINT32 field) const { return fieldTexts_[field]; }
  const CHAR16* ValueText() const { return valueText_; }
  CTextLabel* TitleLabel() const { return title_; }
  CTextLabel* FieldLabel(UINT32 field) const { return fieldLabels_[field]; }
  CButton* UpButton(UINT32 field) const { return up_[field]; }
  CButton* DownButton(UINT32 field) const { return down_[field]; }
  CButton* SetButton() const { return set_; }
  CButton* CancelButton() const { return cancel_; }
  CRenderNode* FieldsPanel() const { return panel_.Get(); }

 protected:
  CFieldPicker(CRenderNode* parent, UINT32 titleColor);
  ~CFieldPicker() override;

  // The three fields of the value, left to right.
  virtual void ReadFields(const EFI_TIME& time, INT32* fields) const = 0;
  // Writes the three fields into their members; the others stay as they are.
  virtual void WriteFields(const INT32* fields, EFI_TIME& time) const = 0;
  // The field's value one step up or down; the other fields are given for context.
  virtual INT32 StepField(UINT32 field, const INT32* fields, bool up) const = 0;
  // The format of the field's text (one number).
  virtual const CHAR16* FieldFormat(UINT32 field) const = 0;
  // Up from `last` wraps to `first` and down from `first` to `last`; a value outside the range
  // steps by one until it meets an end.
  static INT32 StepWrapping(INT32 value, INT32 first, INT32 last, bool up);

 private:
  // Watches the panel's layout while its height follows its children.
  class PanelWatcher : public CDeferredUpdate {
   public:
    explicit PanelWatcher(CFieldPicker* picker) : picker_(picker) {}
    void Update() override {
      if (picker_ != nullptr) picker_->OnHeightChanged();
    }
    void Detach() { picker_ = nullptr; }

   private:
    CFieldPicker* picker_;
  };

  // One handler a step button: each knows its field and direction.
  template <UINT32 Field, bool Up>
  static void OnStepButton(void* item, const WIDGET_EVENT* event, void* value);
  static void OnSetButton(void* item, const WIDGET_EVENT* event, void* value);
  static void OnCancelButton(void* item, const WIDGET_EVENT* event, void* value);

  CButton* MakeButton(CRenderNode* parent, WidgetEventHandler handler);
  CTextLabel* MakeLabel(CRenderNode* parent, UINT32 colour);
  // Opens the panel (Enter while closed); false when the handler took the picker away.
  [[nodiscard]] bool OpenPanel();
  void Open();
  void Close();
  // Closes and reports the popup closed; false when the handler took the picker away.
  [[nodiscard]] bool CloseAndReport();
  // Writes the fields back, reports the value, closes.
  void Confirm();
  void Step(UINT32 field, bool up);
  void ShowField(UINT32 field);
  // The field whose label holds the node, or kFields.
  UINT32 FieldOf(const CRenderNode* node) const;
  void MoveFieldFocus(UINT32 from, UINT32 to);
  bool IsOwnPart(const CRenderNode* node) const;
  CButton* const* GroupButtons(Group group, UINT32* count);
  void ApplyPicture(Group group, UINT32 picture);
  void ApplyButtonText(Attr id, const LAYOUT_ATTRIBUTE& attribute);
  void SetButtonsState(WIDGET_STATE buttonState);
  // Places the step buttons, fields, Set and Cancel on a grid of three columns.
  void PlaceParts();

  CTextLabel* title_ = nullptr;
  CHAR16* valueText_ = nullptr;
  bool open_ = false;
  NodeRef panel_;
  CPinnedLayout* layout_ = nullptr;
  INT32 lastPanelHeight_ = -1;
  INT32 fieldWidth_ = 0;  // as the attributes give them; 0: the field fills its cell
  INT32 fieldHeight_ = 0;
  CButton* up_[kFields] = {};
  CButton* down_[kFields] = {};
  CButton* set_ = nullptr;
  CButton* cancel_ = nullptr;
  CTextLabel* fieldLabels_[kFields] = {};
  CHAR16* fieldTexts_[kFields] = {};
  INT32 fieldValues_[kFields] = {};
  CRenderNode* focusList_[kFields] = {};
  CHAR16* setText_ = nullptr;
  CHAR16* cancelText_ = nullptr;
  UINT16 pictureIndex_[kGroups * kPicturesPerGroup] = {};
  EFI_GUID* pictureFile_[kGroups * kPicturesPerGroup] = {};
  PanelWatcher* watcher_ = nullptr;
};
