#pragma once
// The attribute tables of the update utility's pages and of the profile dialog; each ends with
// the table's end row.

#include <span>

#include "frontend/model/page_node.h"

std::span<const ATTRIBUTE_SET_ENTRY> UpdateUtilityAttributes();
std::span<const ATTRIBUTE_SET_ENTRY> ProfileDialogAttributes();
std::span<const ATTRIBUTE_SET_ENTRY> ConnectionPageAttributes();
std::span<const ATTRIBUTE_SET_ENTRY> UpdateMethodAttributes();
