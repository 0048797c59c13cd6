#pragma once
// The configuration-routing protocol as a set of functions that tests replace. Left alone,
// it routes to no driver at all: extraction and routing find nobody (EFI_NOT_FOUND, progress
// at the start), and the block conversions, which need a scripted answer, fail the test.

#include <functional>

#include "platform/uefi/hii.h"
#include "tests/fake/bound_protocol.h"

// ConfigToBlock as UEFI defines it, for tests that want the firmware's own conversion: the
// GUID/NAME/PATH header is passed over, then each &OFFSET=&WIDTH=&VALUE= block is written into
// the block, VALUE being one little-endian number of WIDTH bytes. A block that reaches past
// *blockSize writes nothing of itself; the answer is then EFI_BUFFER_TOO_SMALL with *blockSize
// raised to what would hold it. Malformed text answers EFI_INVALID_PARAMETER, progress at the
// fault.
EFI_STATUS StandardConfigToBlock(EFI_CONST_STRING response, UINT8* block, UINTN* blockSize, EFI_STRING* progress);

class FakeConfigRouting {
 public:
  std::function<EFI_STATUS(EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results)> extractConfig;
  std::function<EFI_STATUS(EFI_STRING* results)> exportConfig;
  std::function<EFI_STATUS(EFI_CONST_STRING configuration, EFI_STRING* progress)> routeConfig;
  std::function<EFI_STATUS(EFI_CONST_STRING request, const UINT8* block, UINTN blockSize, EFI_STRING* config,
                           EFI_STRING* progress)>
      blockToConfig;
  std::function<EFI_STATUS(EFI_CONST_STRING response, UINT8* block, UINTN* blockSize, EFI_STRING* progress)>
      configToBlock;
  std::function<EFI_STATUS(EFI_CONST_STRING response, const EFI_GUID* guid, EFI_CONST_STRING name,
                           const EFI_DEVICE_PATH_PROTOCOL* path, const UINT16* altCfgId, EFI_STRING* altCfgResp)>
      getAltConfig;

  FakeConfigRouting();
  FakeConfigRouting(const FakeConfigRouting&) = delete;
  FakeConfigRouting& operator=(const FakeConfigRouting&) = delete;

  EFI_HII_CONFIG_ROUTING_PROTOCOL* Protocol() { return &bound_.protocol; }
  // Puts back the behaviour of a routing without drivers.
  void Reset();

 private:
  BoundProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL, FakeConfigRouting> bound_;
};
