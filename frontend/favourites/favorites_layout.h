#pragma once
// The look of the My Favorites page.

#include "frontend/model/page_node.h"

const ATTRIBUTE_SET_ENTRY* FavoritesPageAttributes();
