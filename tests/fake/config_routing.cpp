#include "tests/fake/config_routing.h"

#include <gtest/gtest.h>

namespace {
using Bound = BoundProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL, FakeConfigRouting>;

EFI_STATUS EFIAPI ExtractConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING request,
                                       EFI_STRING* progress, EFI_STRING* results) {
  return Bound::From(self).extractConfig(request, progress, results);
}
EFI_STATUS EFIAPI ExportConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_STRING* results) {
  return Bound::From(self).exportConfig(results);
}
EFI_STATUS EFIAPI RouteConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configuration,
                                     EFI_STRING* progress) {
  return Bound::From(self).routeConfig(configuration, progress);
}
EFI_STATUS EFIAPI BlockToConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING request,
                                       const UINT8* block, UINTN blockSize, EFI_STRING* config, EFI_STRING* progress) {
  return Bound::From(self).blockToConfig(request, block, blockSize, config, progress);
}
EFI_STATUS EFIAPI ConfigToBlockService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING response,
                                       UINT8* block, UINTN* blockSize, EFI_STRING* progress) {
  return Bound::From(self).configToBlock(response, block, blockSize, progress);
}
EFI_STATUS EFIAPI GetAltConfigService(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING response,
                                      const EFI_GUID* guid, EFI_CONST_STRING name, const EFI_DEVICE_PATH_PROTOCOL* path,
                                      const UINT16* altCfgId, EFI_STRING* altCfgResp) {
  return Bound::From(self).getAltConfig(response, guid, name, path, altCfgId, altCfgResp);
}
}  // namespace

FakeConfigRouting::FakeConfigRouting() {
  bound_.owner = this;
  auto& protocol = bound_.protocol;
  protocol.ExtractConfig = ExtractConfigService;
  protocol.ExportConfig = ExportConfigService;
  protocol.RouteConfig = RouteConfigService;
  protocol.BlockToConfig = BlockToConfigService;
  protocol.ConfigToBlock = ConfigToBlockService;
  protocol.GetAltConfig = GetAltConfigService;
  Reset();
}

void FakeConfigRouting::Reset() {
  extractConfig = [](EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results) {
    if (request == nullptr || progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
    *progress = const_cast<EFI_STRING>(request);
    *results = nullptr;
    return EFI_NOT_FOUND;
  };
  exportConfig = [](EFI_STRING* results) {
    if (results == nullptr) return EFI_INVALID_PARAMETER;
    *results = nullptr;
    return EFI_NOT_FOUND;
  };
  routeConfig = [](EFI_CONST_STRING configuration, EFI_STRING* progress) {
    if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
    *progress = const_cast<EFI_STRING>(configuration);
    return EFI_NOT_FOUND;
  };
  blockToConfig = [](EFI_CONST_STRING, const UINT8*, UINTN, EFI_STRING*, EFI_STRING*) {
    ADD_FAILURE() << "BlockToConfig was called but the test gave the routing no answer for it";
    return EFI_UNSUPPORTED;
  };
  configToBlock = [](EFI_CONST_STRING, UINT8*, UINTN*, EFI_STRING*) {
    ADD_FAILURE() << "ConfigToBlock was called but the test gave the routing no answer for it";
    return EFI_UNSUPPORTED;
  };
  getAltConfig = [](EFI_CONST_STRING response, const EFI_GUID*, EFI_CONST_STRING, const EFI_DEVICE_PATH_PROTOCOL*,
                    const UINT16*, EFI_STRING* altCfgResp) {
    if (response == nullptr || altCfgResp == nullptr) return EFI_INVALID_PARAMETER;
    *altCfgResp = nullptr;
    return EFI_NOT_FOUND;
  };
}
