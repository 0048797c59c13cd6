#include "toolkit/widgets/display/scale_gauge.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/util/memory.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

class ScaleGaugeTest : public WidgetTest {
 protected:
  CScaleGauge* Make(UINT32 start, UINT32 end) {
    auto* gauge = Adopt(new CScaleGauge(MakeParent()->GetNode()));
    AttributeList list;
    list.AppendU32(Attr::Width, 200);
    list.AppendU32(Attr::Height, 200);
    list.AppendU32(static_cast<Attr>(517), start);
    list.AppendU32(static_cast<Attr>(518), end);
    gauge->ApplyAttributes(list.First());
    return gauge;
  }
  static std::u16string Text(CTextLabel* label) {
    return label != nullptr && label->Text() != nullptr
               ? std::u16string(reinterpret_cast<const char16_t*>(label->Text()))
               : u"";
  }
  template <typename T>
  void Set(CScaleGauge* gauge, T number) {
    auto* buffer = static_cast<T*>(PoolAlloc(sizeof(T)));
    *buffer = number;
    gauge->SetValue(buffer, sizeof(T));
  }
};

TEST_F(ScaleGaugeTest, TheNeedlesTurnWithTheValueOverTheArc) {
  CScaleGauge* gauge = Make(135, 405);
  gauge->SetValueType(VALUE_TYPE::U16);
  struct Row {
    UINT32 value;
    INT32 angle;
    const char16_t* text;
  };
  const Row rows[] = {{450, 360, u"450"},
                      {0, 225, u"0"},
                      {900, 495, u"900"},
                      {1200, 585, u"1200"},
                      {0x10000 + 450, 360, u"450"}};  // only the low 16 bits count
  for (const Row& row : rows) {
    Set<UINT32>(gauge, row.value);
    EXPECT_EQ(gauge->NeedleA()->GetRotation(), row.angle) << row.value;
    EXPECT_EQ(gauge->NeedleB()->GetRotation(), row.angle) << row.value;
    EXPECT_EQ(Text(gauge->ValueLabel()), row.text) << row.value;
  }
  // A one-byte value is read as one byte, and a wide type formats within the gauge's copy.
  gauge->SetValueType(VALUE_TYPE::U64);
  Set<UINT8>(gauge, 90);
  EXPECT_EQ(gauge->NeedleA()->GetRotation(), 135 + 90 + 27);
  EXPECT_EQ(Text(gauge->ValueLabel()), u"90");
  EXPECT_EQ(gauge->NeedleA()->GetPivotX(), 100);
  EXPECT_EQ(gauge->ValueLabel()->GetNode()->GetX(), 114);
}

TEST_F(ScaleGaugeTest, MajorTicksCarryTheNumbersExceptZeroAndTheEndOfAFullCircle) {
  CScaleGauge* arc = Make(135, 405);
  ASSERT_EQ(arc->NumberCount(), 10u);
  EXPECT_EQ(Text(arc->Number(0)), u"");
  EXPECT_EQ(Text(arc->Number(1)), u"100");
  EXPECT_EQ(Text(arc->Number(9)), u"900");
  EXPECT_EQ(arc->Number(1)->GetNode()->GetRotation(), (90 + 135 + 30) % 360);

  CScaleGauge* circle = Make(0, 360);
  ASSERT_EQ(circle->NumberCount(), 12u) << "the 13th major tick sits on the first";
  EXPECT_EQ(Text(circle->Number(11)), u"825");
  RunPhases();
}

TEST_F(ScaleGaugeTest, SignedTypesTakeTheDisplayFlagFromTheirRange) {
  CScaleGauge* gauge = Make(0, 270);
  gauge->SetValueType(VALUE_TYPE::S16);
  gauge->SetDataKind(DataKind::RangeS16);
  auto* range = static_cast<RANGE_S16_RECORD*>(PoolAllocZero(sizeof(RANGE_S16_RECORD)));
  *range = {DataKind::RangeS16, 0, 900, 1, 32};
  gauge->SetDataRecord(reinterpret_cast<DATA_RECORD*>(range));
  Set<UINT16>(gauge, 255);
  EXPECT_EQ(Text(gauge->ValueLabel()), u"FF");
}

}  // namespace
