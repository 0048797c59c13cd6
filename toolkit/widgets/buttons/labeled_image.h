#pragma once
// The labelled picture (type 1017): a state picture with a short text laid over it, centred
// unless the page gives the text a position.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/buttons/state_image.h"

class CLabeledImage : public CStateImage {
 public:
  explicit CLabeledImage(CRenderNode* parent);

  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;

  CTextLabel* Label() const { return label_; }
  INT32 textX = -1;
  INT32 textY = -1;

 private:
  CTextLabel* label_ = nullptr;
};
