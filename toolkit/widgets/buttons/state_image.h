#pragma once
// The state picture (type 1005): a picture that follows the widget's state, with a layer
// above it for the hover picture. The labelled picture and the action button share its nodes.

#include "toolkit/widgets/base/control.h"

class CStateImage : public CControl {
 public:
  explicit CStateImage(CRenderNode* parent);

  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerOverStyled(x, y, flags, hit);
  }
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerLeaveStyled(x, y, flags, hit);
  }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override { SetStateStyled(newState); }
  CRenderNode* GetContentNode() override { return pictureNode_.Get(); }
  void UpdateStateStyle() override;

  CRenderNode* PictureNode() const { return pictureNode_.Get(); }
  CRenderNode* HoverNode() const { return hoverNode_.Get(); }

 protected:
  // Shows the look's picture (by GUID alone, else from its file at a non-zero index); false
  // when the look has none.
  bool ShowPicture(CRenderNode* node, Look look);
  bool HasLookPicture(Look look) const;

 private:
  NodeRef pictureNode_;
  NodeRef hoverNode_;
};
