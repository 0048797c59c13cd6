#pragma once
// The whole setup on the host, driven by scripts of keys and clicks, with boot options to
// choose from where a test needs them.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "platform/protocols/pointer_device.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "tests/host/whole/whole_setup.h"

namespace whole_script {

inline constexpr UINT16 kScanUp = 0x01;
inline constexpr UINT16 kScanRight = 0x03;
inline constexpr UINT16 kScanEnd = 0x06;
inline constexpr UINT16 kScanF7 = 0x11;
inline constexpr UINT16 kScanF8 = 0x12;
inline constexpr CHAR16 kEnter = 0x0D;
inline constexpr UINT64 kSettle = 2'000'000;
inline constexpr UINT32 kTabY = 95;

// The tabs stand 92 pixels apart from x 68 (My Favorites) on.
inline UINT32 TabX(UINT32 index) { return 68 + 92 * index; }

inline void Click(std::vector<WholeStep>& script, UINT32 x, UINT32 y) {
  script.push_back(WholeStep::Move(x, y));
  script.push_back(WholeStep::Wait(500'000));
  script.push_back(WholeStep::Press(pointer_button::kLeft));
  script.push_back(WholeStep::Release());
  script.push_back(WholeStep::Wait(kSettle));
}

inline void Key(std::vector<WholeStep>& script, CHAR16 character, UINT16 scanCode) {
  script.push_back(WholeStep::Key(character, scanCode));
  script.push_back(WholeStep::Wait(kSettle));
}

inline std::vector<WholeStep> ToAdvancedMode() {
  std::vector<WholeStep> script = {WholeStep::Wait(500'000)};
  Key(script, 0, kScanF7);
  return script;
}

// Three active boot options, Alpha, Beta and Gamma (Boot0021 to Boot0023, in that order), each
// with a file path of its own name.
inline void WriteAlphaBetaGamma(FakeVariables& variables) {
  const std::pair<UINT16, const char16_t*> options[] = {{0x21, u"Alpha"}, {0x22, u"Beta"}, {0x23, u"Gamma"}};
  std::vector<UINT8> order;
  for (const auto& [number, name] : options) {
    const auto path = boot_test::FilePath(std::u16string(u"\\") + name + u".efi");
    CHAR16 variable[9];
    FormatStringN(variable, 9, u"Boot%04X", number);
    variables.Write(variable, EFI_GLOBAL_VARIABLE, 7, boot_test::LoadOption(kLoadOptionActive, name, path));
    order.push_back(static_cast<UINT8>(number));
    order.push_back(0);
  }
  variables.Write(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, order);
}

}  // namespace whole_script

// The whole setup with three active boot options, Alpha, Beta and Gamma (Boot0021 to Boot0023,
// in that order). No image loads: each start fails and setup comes back, as after a failed boot.
class WholeSetupWithBootOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(setup_.Start());
    collation_.protocol.MetaiMatch = boot_test::FakeCollation::Match;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_UNICODE_COLLATION_PROTOCOL::kGuid2, EFI_NATIVE_INTERFACE,
                                            &collation_.protocol),
              EFI_SUCCESS);
    images_.variables = &setup_.Firmware().Variables();
    boot_test::FakeImages::Active() = &images_;
    gBS->LoadImage = boot_test::FakeImages::Load;
    gBS->StartImage = boot_test::FakeImages::Start;
    gBS->UnloadImage = boot_test::FakeImages::Unload;
    whole_script::WriteAlphaBetaGamma(setup_.Firmware().Variables());
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  }
  void TearDown() override {
    FreeBootAndDriverOptions();
    boot_test::FakeImages::Active() = nullptr;
  }

  // Boot attempts, from the debug log.
  std::vector<std::string> BootLines() {
    std::vector<std::string> boots;
    for (const std::string& line : setup_.Firmware().StatusCodes().DebugLines()) {
      if (line.starts_with("boot: Boot")) boots.push_back(line);
    }
    return boots;
  }

  WholeSetup setup_;
  boot_test::FakeCollation collation_;
  boot_test::FakeImages images_;
};
