# setup_module(NAME SOURCES ... [FIRMWARE_SOURCES ...] [HOST_SOURCES ...] [DEPS ...])
# A static library of product code. Include paths name the module from the tree's root
# ("engine/core/hooks/hooks.h"), and warnings are errors in both toolchains. In firmware each
# module compiles against newlib and libc++'s headers and links newlib (firmware_libc).
set(SETUP_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)

function(setup_module name)
  cmake_parse_arguments(M "" "" "SOURCES;FIRMWARE_SOURCES;HOST_SOURCES;DEPS" ${ARGN})
  set(sources ${M_SOURCES})
  if(SETUP_TARGET STREQUAL "firmware")
    list(APPEND sources ${M_FIRMWARE_SOURCES})
  else()
    list(APPEND sources ${M_HOST_SOURCES})
  endif()
  # A module whose code exists for one toolchain only (the hardware seam, say) is a bare
  # interface in the other, where the host tests' fakes provide it.
  set(scope PUBLIC)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${SETUP_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${SETUP_GENERATED_DIR})
  if(M_DEPS)
    target_link_libraries(${name} ${scope} ${M_DEPS})
  endif()
  if(SETUP_TARGET STREQUAL "firmware")
    target_link_libraries(${name} ${scope} firmware_libc)
  endif()
endfunction()
