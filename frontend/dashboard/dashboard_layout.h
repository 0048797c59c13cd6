#pragma once
// The dashboard's attribute sets.

#include "frontend/layout/tables.h"

AttributeTable EasyModeAttributes();
