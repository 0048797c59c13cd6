#pragma once
// The looks of the date and time editor and the screenshot's drive choice.

#include "frontend/model/page_node.h"

const ATTRIBUTE_SET_ENTRY* DriveChoiceAttributes();
const ATTRIBUTE_SET_ENTRY* DateTimeDialogAttributes();
