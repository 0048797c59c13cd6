#pragma once
// The root of every popup dialog (widget type 2010): a page container whose navigation keeps
// the focus among the dialog's own controls, cycling from the last to the first, and lets no
// event out to the page behind. It has its own slide, which the front end fills and starts.

#include "toolkit/widgets/containers/page_container.h"

class CDialogFrame : public CPageContainer {
 public:
  explicit CDialogFrame(CRenderNode* parent);

  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;

  // Places the node between the slide's start and end.
  void OnDialogSlideStep(double t);
  // Puts the node at its final place.
  void OnDialogSlideEnd();

  INT32 slideStartX = 0, slideStartY = 0, slideEndX = 0, slideEndY = 0;
  INT32 finalX = 0, finalY = 0;
  CAnimation dialogSlide{EaseCubic};
  bool sliding = false;

 protected:
  ~CDialogFrame() override;

 private:
  void Cycle(bool forward);

  CTickTarget<CPageContainer, &CDialogFrame::Tick> timer_{this};
  CSlideTarget<CDialogFrame, &CDialogFrame::OnDialogSlideStep, &CDialogFrame::OnDialogSlideEnd> slideTarget_{this};
  INT32 timerId_ = 0;
};
