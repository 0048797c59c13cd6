#include "engine/core/entry/post_status.h"

UINT8 gPostStatus = 0;
UINT8 gSetupRunning = 0;
