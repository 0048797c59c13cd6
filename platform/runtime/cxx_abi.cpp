// The few pieces of the C++ runtime that compiled code calls: registration of static
// destructors, the pure-virtual trap, and libc++'s report of a would-be exception or a
// failed assertion (exceptions are off, so each of those ends the image).

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <new>

#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/halt.h"

namespace {

struct ExitHandler {
  void (*function)(void*);
  void* argument;
  ExitHandler* next;
};

ExitHandler* gExitHandlers = nullptr;

}  // namespace

extern "C" {

// One image, one "shared object": the compiler passes its address and nothing compares it.
__attribute__((visibility("hidden"))) void* __dso_handle = &__dso_handle;

int __cxa_atexit(void (*function)(void*), void* argument, void* /*dso*/) {
  auto* handler = static_cast<ExitHandler*>(malloc(sizeof(ExitHandler)));
  if (handler == nullptr) return -1;
  *handler = {function, argument, gExitHandlers};
  gExitHandlers = handler;
  return 0;
}

int atexit(void (*function)()) { return __cxa_atexit(reinterpret_cast<void (*)(void*)>(function), nullptr, nullptr); }

void __cxa_pure_virtual() { Halt("pure virtual function called"); }

}  // extern "C"

void RunExitHandlers() {
  // A destructor may construct and register another static; the loop picks it up.
  while (gExitHandlers != nullptr) {
    ExitHandler* handler = gExitHandlers;
    gExitHandlers = handler->next;
    handler->function(handler->argument);
    free(handler);
  }
}

// Outside libc++'s versioned namespace, where <new> declares it.
const std::nothrow_t std::nothrow{};

_LIBCPP_BEGIN_NAMESPACE_STD

// Where libc++ reports what would have been thrown, and its own assertions.
[[noreturn]] void __libcpp_verbose_abort(const char* format, ...) {
  char reason[192];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(reason, sizeof(reason), format, arguments);
  va_end(arguments);
  Halt(reason);
}

_LIBCPP_END_NAMESPACE_STD
