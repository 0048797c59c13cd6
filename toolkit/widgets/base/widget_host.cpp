#include "toolkit/widgets/base/widget_host.h"

#include "toolkit/text/text_label.h"

namespace {

// Stands in until the front end installs its own: no dialog, no keyboard, no page.
class CAbsentHost : public CWidgetHost {};

CAbsentHost gAbsentHost;
CWidgetHost* gHost = nullptr;
float gWidgetScaleX = 1.0f;

}  // namespace

POPUP_FLAGS gPopupFlags = {};
UINT8 gScreenSettled = 1;

void SetWidgetHost(CWidgetHost* host) { gHost = host; }

CWidgetHost& WidgetHost() { return gHost != nullptr ? *gHost : gAbsentHost; }

void SetWidgetScale(float x, float y) {
  gWidgetScaleX = x;
  // The labels keep the vertical factor for their own sizes; there is one copy of it.
  SetLabelScaleY(y);
}

float WidgetScaleX() { return gWidgetScaleX; }
float WidgetScaleY() { return LabelScaleY(); }

INT32 ScaleX(INT32 length) { return static_cast<INT32>(static_cast<float>(length) * gWidgetScaleX); }
INT32 ScaleY(INT32 length) { return static_cast<INT32>(static_cast<float>(length) * LabelScaleY()); }
