// The system calls under newlib's stdio. Firmware has no files behind a descriptor: standard
// output and error become debug lines, standard input is always at its end, and everything
// else is refused the way POSIX would refuse it. There is deliberately no sbrk: memory comes
// from the pool allocator only.

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/runtime/debug.h"
#include "platform/runtime/halt.h"

namespace {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

bool IsStandard(int descriptor) { return descriptor >= kStandardInput && descriptor <= kStandardError; }

// Bytes gather until a line is whole (or the buffer is full): each debug print is a line.
class LineSink {
 public:
  void Write(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      line_[length_++] = bytes[i];
      if (bytes[i] == '\n' || length_ == sizeof(line_) - 1) Flush();
    }
  }

 private:
  void Flush() {
    line_[length_] = '\0';
    DebugPrint("%s", line_);
    length_ = 0;
  }

  char line_[160] = {};
  size_t length_ = 0;
};

LineSink gOutput;

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int descriptor, const void* bytes, size_t count) {
  if (descriptor != kStandardOutput && descriptor != kStandardError) return Fail(EBADF);
  gOutput.Write(static_cast<const char*>(bytes), count);
  return static_cast<ssize_t>(count);
}

ssize_t read(int descriptor, void*, size_t) { return descriptor == kStandardInput ? 0 : Fail(EBADF); }

int close(int descriptor) { return IsStandard(descriptor) ? 0 : Fail(EBADF); }

off_t lseek(int descriptor, off_t, int) { return Fail(IsStandard(descriptor) ? ESPIPE : EBADF); }

int isatty(int descriptor) { return IsStandard(descriptor) ? 1 : Fail(EBADF); }

int fstat(int descriptor, struct stat* status) {
  if (!IsStandard(descriptor)) return Fail(EBADF);
  memset(status, 0, sizeof(*status));
  status->st_mode = S_IFCHR;
  return 0;
}

int open(const char*, int, ...) { return Fail(ENOENT); }

int getpid() { return 1; }

// raise() without a handler ends in kill(getpid(), signal), whose default action for the
// signals that matter here (abort, arithmetic, segment) ends the program: for an image, a halt.
int kill(int process, int signal) {
  if (process != getpid()) return Fail(ESRCH);
  char reason[32];
  snprintf(reason, sizeof(reason), "signal %d raised", signal);
  Halt(reason);
}

}  // extern "C"
