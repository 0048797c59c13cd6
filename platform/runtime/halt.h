#pragma once
// The end of an image that cannot go on: one debug line with the reason, then a wait that
// never returns, so that the line stays readable and nothing runs on broken state. abort()
// comes here too.

[[noreturn]] void Halt(const char* reason);
