#pragma once
// The destructors of static objects, registered by the compiler through __cxa_atexit as
// each object is constructed. They run, last constructed first, only when the image is
// about to be unloaded.

void RunExitHandlers();
