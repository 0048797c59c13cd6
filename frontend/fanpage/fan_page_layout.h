#pragma once
// The fan tuning page's attribute sets, and those of the nodes built per fan.

#include "frontend/layout/tables.h"

AttributeTable FanPageAttributes();
