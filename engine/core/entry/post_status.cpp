#include "engine/core/entry/post_status.h"

UINT8 gPostStatus = 0;
