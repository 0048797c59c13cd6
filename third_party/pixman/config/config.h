/* pixman's build configuration for this system, in place of the one its build would probe.
 * One thread, so no thread-local storage. SSE2 is part of x86-64 and firmware leaves it
 * enabled; the wider sets are left out for size, as the machines we target are not
 * scaling pictures at run time. The implementation is chosen on first use rather than by
 * a constructor, so it does not depend on the start-up order of the image. */
#define PACKAGE "pixman"
#define PIXMAN_NO_TLS 1
#define USE_SSE2 1
#define USE_GCC_INLINE_ASM 1
#define HAVE_BUILTIN_CLZ 1
#define HAVE_GCC_VECTOR_EXTENSIONS 1
#define SIZEOF_LONG 8
