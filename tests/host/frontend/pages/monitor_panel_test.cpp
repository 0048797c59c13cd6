// The hardware monitor panel of Advanced Mode: its readings are there from its first frame, in
// the language of setup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "frontend/layout/node_ids.h"
#include "frontend/pages/advanced_mode.h"
#include "platform/runtime/services.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/widgets/text/value_label.h"

namespace {

using namespace whole_script;
namespace n = advanced_node;

// The texts that the panel's value labels show, in panel order.
std::vector<std::u16string> ShownValues() {
  std::vector<std::u16string> shown;
  PAGE_NODE* body = FindNodeById(gAdvancedMode.root, n::MonitorBody);
  for (PAGE_NODE* block = body != nullptr ? body->firstChild : nullptr; block != nullptr; block = block->nextSibling) {
    for (PAGE_NODE* cell = block->firstChild; cell != nullptr; cell = cell->nextSibling) {
      if (cell->nodeId != n::ReadingValue && cell->nodeId != n::ReadingValueLast) continue;
      const auto* label = static_cast<const CValueLabel*>(cell->widget);
      shown.push_back(label != nullptr && label->ValueText() != nullptr ? label->ValueText() : u"<none>");
    }
  }
  return shown;
}

// The turn of the panel redraws it only after its eleventh reading, twelve seconds on: the
// panel's first frame used to show the strings' "N/A" (German "k. A.") for every reading.
TEST(MonitorPanelTest, TheFirstFrameShowsTheReadingsInTheLanguageOfSetup) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start([&] {
    static const char kGerman[] = "de-DE";
    setup.Firmware().Variables().Write(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7,
                                       std::vector<UINT8>(kGerman, kGerman + sizeof(kGerman)));
  }));
  std::vector<std::u16string> shown;
  std::string language;
  std::vector<WholeStep> script = ToAdvancedMode();
  script.push_back(WholeStep::Call([&] {
    shown = ShownValues();
    language = gCurrentLanguage;
  }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  ASSERT_EQ(language, "de-DE");
  ASSERT_EQ(shown.size(), 11u);
  // CPU: frequency, temperature, APU clock, ratio, core voltage; memory; the three rails.
  EXPECT_EQ(shown[0], u"3600 MHz");
  EXPECT_EQ(shown[5], u"2400 MHz");
  for (const std::u16string& value : shown) {
    EXPECT_NE(value, u"k. A.");
    EXPECT_NE(value, u"<none>");
  }
}

}  // namespace
