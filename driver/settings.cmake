# The board's built-in values, in one place. Every layer reads them from the generated
# header build_settings.h; nothing else spells them out.
set(SETUP_BOARD_MODEL "QX570 Aurora" CACHE STRING "board model, as update images must name it")
set(SETUP_BOARD_VENDOR "Qiv Boards" CACHE STRING "board maker")
set(SETUP_FIRMWARE_VERSION "1.00" CACHE STRING "firmware version")
set(SETUP_FIRMWARE_DATE "12/29/2026" CACHE STRING "firmware build date, MM/DD/YYYY")
set(SETUP_UPDATE_SERVER "update.qivboards.example" CACHE STRING "host name of the update server")
set(SETUP_UPDATE_LOCK_PASSWORD "QivFlash3Lk" CACHE STRING "password that locks the console input while firmware is written")
# Stored setup passwords are encoded with this multiplier (XOR with position x multiplier).
# Its high byte must not be 0, so that no first character encodes to 0.
set(SETUP_PASSWORD_MULTIPLIER 0x6C3B CACHE STRING "16-bit multiplier of the stored password encoding")
set(SETUP_UPDATE_INDEX_PATH "/bios/QX570/index.xml" CACHE STRING "path of the update index on the server")
# SHA-256 digests (64 hex digits each, separated by ';') of the platform keys that the security
# pages show as the board's own when a key variable's first certificate has one of them.
set(SETUP_KNOWN_KEY_SHA256 "" CACHE STRING "digests of the board's own Secure Boot certificates")
set(SETUP_KNOWN_KEY_DIGEST_BYTES "")
foreach(digest ${SETUP_KNOWN_KEY_SHA256})
  if(NOT digest MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "SETUP_KNOWN_KEY_SHA256: ${digest} is not hexadecimal")
  endif()
  string(LENGTH "${digest}" digest_length)
  if(NOT digest_length EQUAL 64)
    message(FATAL_ERROR "SETUP_KNOWN_KEY_SHA256: ${digest} is not 64 hex digits")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " digest_bytes "${digest}")
  string(APPEND SETUP_KNOWN_KEY_DIGEST_BYTES "${digest_bytes}")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${SETUP_GENERATED_DIR}/build_settings.h @ONLY)
