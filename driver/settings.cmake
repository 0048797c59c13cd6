# The board's built-in values, in one place. Every layer reads them from the generated
# header build_settings.h; nothing else spells them out.
set(SETUP_BOARD_MODEL "QX570 Aurora" CACHE STRING "board model, as update images must name it")
set(SETUP_BOARD_VENDOR "Qiv Boards" CACHE STRING "board maker")
set(SETUP_FIRMWARE_VERSION "1.00" CACHE STRING "firmware version")
set(SETUP_FIRMWARE_DATE "12/29/2026" CACHE STRING "firmware build date, MM/DD/YYYY")
set(SETUP_UPDATE_SERVER "update.qivboards.example" CACHE STRING "host name of the update server")
set(SETUP_UPDATE_DOWNLOAD_SERVER "download.qivboards.example" CACHE STRING "host name of the public download server, used once the factory flag is cleared")
set(SETUP_PUBLIC_DNS_RESOLVER "192.0.2.53" CACHE STRING "the resolver the internet update asks after DHCP")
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

# The board's fixed addresses. The PCI configuration window is where the chipset maps
# configuration space (QEMU's q35 machine puts it at 0xB0000000); the fan drive-mode register
# and its companion select PWM or DC drive for the chassis fans.
set(SETUP_PCI_WINDOW_BASE 0xB0000000 CACHE STRING "physical base of the PCI configuration window")
set(SETUP_FAN_DRIVE_MODE_REGISTER 0xFEC30000 CACHE STRING "physical address of the fan drive-mode register")
set(SETUP_FAN_DRIVE_MODE_COMPANION 0xFEC30008 CACHE STRING "physical address of its companion register")

# Where the processor's own SATA controller and the chipset's link sit, by processor. One row
# a processor: CPUID 0x80000001 signature (EAX & 0x0FFF0F00), package type (EBX bits 28-31),
# the bus-0 device and function that a disk's path starts with, whether that is a bridge with
# the controller behind it (1) or the controller itself (0), the controller's device and
# function, the chipset link bridge's device and function (0xFF: none) and the port that is the
# M.2 socket (0xFF: none). The first matching row wins. The last row is QEMU's q35 machine.
set(SETUP_SATA_ROUTES
  "0x00660F00,2,0x11,0,0,0x11,0,2,4,1"
  "0x00800F00,2,8,1,1,0,2,1,3,3"
  "0x00810F00,2,8,2,1,0,0,1,2,1"
  "0x00060F00,0,0x1F,2,0,0x1F,2,0xFF,0xFF,0xFF"
  CACHE STRING "SATA routes: signature,package,node device,node function,behind bridge,controller device,controller function,link device,link function,M.2 port")
set(SETUP_SATA_ROUTE_ROWS "")
foreach(route ${SETUP_SATA_ROUTES})
  string(REPLACE "," ";" fields "${route}")
  list(LENGTH fields field_count)
  if(NOT field_count EQUAL 10)
    message(FATAL_ERROR "SETUP_SATA_ROUTES: ${route} needs 10 fields")
  endif()
  string(APPEND SETUP_SATA_ROUTE_ROWS "{${route}}, ")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${SETUP_GENERATED_DIR}/build_settings.h @ONLY)
