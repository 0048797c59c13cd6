// IFR opcode streams: a stream the validator accepts is walked by the accessors, and every
// condition in it is evaluated, as the forms engine does with a driver's forms.

#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <vector>

#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/tables/tables.h"
#include "tests/fake/fake_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  (void)firmware;
  // The whole input as a forms package goes through the parser into fresh tables.
  std::vector<UINT8> package(4 + size);
  const UINT32 lengthAndType = static_cast<UINT32>(package.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
  memcpy(package.data(), &lengthAndType, 4);
  if (size != 0) memcpy(package.data() + 4, data, size);
  FORM_SET_ENTRY entry = {};
  entry.Package = package.data();
  entry.Handle = 1;
  IgnoreStatus(ParseFormSet(&entry));
  IgnoreStatus(FinishPageIdTable());
  IgnoreStatus(FinishVariableTable());
  IgnoreStatus(FinishPageTable());
  FreeTableBlocks();
  FreeRefreshEvents();
  gRootLinkCount = 0;

  std::vector<UINT8> opcodes(data, data + size);
  if (!ifr::ValidateIfrOpcodes(opcodes.data(), opcodes.size())) return 0;
  const UINT8* end = opcodes.data() + opcodes.size();
  for (const UINT8* op = opcodes.data(); op < end; op = ifr::NextOp(op)) {
    IgnoreStatus(EFI_SUCCESS);
    (void)GetIfrStorageWidth(op);
    (void)GetIfrMinimum(op);
    (void)GetIfrMaximum(op);
    (void)GetIfrStep(op);
    (void)GetIfrTitleToken(op);
    (void)GetConditionScopeLength(op);
    (void)ifr::SkipScope(op);
    CONTROL_RECORD control = {};
    control.Handle = 1;
    control.ConditionChain = reinterpret_cast<UINTN>(op);
    // The control is the last opcode of the stream, so the condition walk crosses all of it.
    const UINT8* last = opcodes.data();
    for (const UINT8* p = opcodes.data(); p < end; p = ifr::NextOp(p)) last = p;
    control.Opcode = last > op ? reinterpret_cast<UINTN>(last) : 0;
    IFR_VALUE value;
    UINT64 length = 0;
    IgnoreStatus(EvaluateIfrExpression(&control, &value, &length));
    if (length > static_cast<UINT64>(end - op)) __builtin_trap();
    (void)EvaluateControlConditions(&control);
    (void)GetSuppressIfEqIdValue(op, last);
  }
  return 0;
}
