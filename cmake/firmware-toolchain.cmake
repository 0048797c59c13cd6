# The firmware toolchain: freestanding x86-64 ELF objects, linked into a position-independent
# image that tools/elf2pe.py turns into a PE32+ driver. No red zone (firmware interrupts use
# the stack below rsp), no stack protector, no exceptions or RTTI.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SETUP_TARGET firmware)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_ASM_COMPILER clang-16)
set(CMAKE_LINKER ld.lld-16)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)
set(CMAKE_C_COMPILER_TARGET x86_64-unknown-none-elf)
set(CMAKE_CXX_COMPILER_TARGET x86_64-unknown-none-elf)
set(CMAKE_ASM_COMPILER_TARGET x86_64-unknown-none-elf)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(SETUP_FIRMWARE_FLAGS "-fpie -fvisibility=hidden -mno-red-zone -fno-stack-protector -ffunction-sections -fdata-sections -nostdlibinc -fno-builtin-malloc -g")
set(CMAKE_C_FLAGS_INIT "${SETUP_FIRMWARE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${SETUP_FIRMWARE_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "${SETUP_FIRMWARE_FLAGS}")

# ld.lld directly: the clang driver would add a host C library.
set(SETUP_FIRMWARE_LINK_FLAGS "-static -pie --no-dynamic-linker --gc-sections -z separate-loadable-segments -z norelro --image-base=0x1000 -e EfiMain")
set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_LINKER> ${SETUP_FIRMWARE_LINK_FLAGS} <LINK_FLAGS> <OBJECTS> -o <TARGET> --start-group <LINK_LIBRARIES> --end-group")
set(CMAKE_C_LINK_EXECUTABLE "${CMAKE_CXX_LINK_EXECUTABLE}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
