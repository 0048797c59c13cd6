# setup_firmware_image(NAME <target> SOURCES ... LIBS ... SUBSYSTEM application|driver
#                      [HII <package-list file> HII_DEPENDS <target>])
# One UEFI image: links <target>.elf with ld.lld against the given libraries, the runtime
# (start-up, allocator, C++ runtime) and newlib, then tools/elf2pe.py turns it into
# ${CMAKE_CURRENT_BINARY_DIR}/<target>.efi, which the target's EFI_FILE property names
# (and <target>_EFI in the caller's scope). The ELF stays beside it for gdb and addr2line.
# HII puts a package list into the image's "HII" resource; HII_DEPENDS is the target that
# makes that file. In the host build the function does nothing.
function(setup_firmware_image)
  cmake_parse_arguments(I "" "NAME;SUBSYSTEM;HII;HII_DEPENDS" "SOURCES;LIBS" ${ARGN})
  if(NOT SETUP_TARGET STREQUAL "firmware")
    return()
  endif()
  if(NOT I_NAME OR NOT I_SOURCES)
    message(FATAL_ERROR "setup_firmware_image needs NAME and SOURCES")
  endif()
  if(NOT I_SUBSYSTEM MATCHES "^(application|driver)$")
    message(FATAL_ERROR "setup_firmware_image(${I_NAME}): SUBSYSTEM must be application or driver")
  endif()

  set(elf2pe ${PROJECT_SOURCE_DIR}/tools/elf2pe.py)
  set(efi ${CMAKE_CURRENT_BINARY_DIR}/${I_NAME}.efi)
  set(hii_arguments)
  set(link_depends ${elf2pe})
  if(I_HII)
    set(hii_arguments --hii ${I_HII})
    list(APPEND link_depends ${I_HII})
  endif()

  add_executable(${I_NAME} ${I_SOURCES})
  set_target_properties(${I_NAME} PROPERTIES
    SUFFIX ".elf"
    EFI_FILE ${efi}
    # A new package list or converter relinks, so the .efi below is made again.
    LINK_DEPENDS "${link_depends}")
  target_include_directories(${I_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${SETUP_GENERATED_DIR})
  target_compile_options(${I_NAME} PRIVATE ${SETUP_WARNINGS})
  target_link_libraries(${I_NAME} PRIVATE ${I_LIBS} platform_runtime firmware_libc)
  if(I_HII_DEPENDS)
    add_dependencies(${I_NAME} ${I_HII_DEPENDS})
  endif()
  add_custom_command(TARGET ${I_NAME} POST_BUILD
    COMMAND ${SETUP_PYTHON} ${elf2pe} --subsystem ${I_SUBSYSTEM} ${hii_arguments} $<TARGET_FILE:${I_NAME}> ${efi}
    BYPRODUCTS ${efi}
    COMMENT "Converting ${I_NAME}.elf to ${I_NAME}.efi"
    VERBATIM)
  set(${I_NAME}_EFI ${efi} PARENT_SCOPE)
endfunction()
