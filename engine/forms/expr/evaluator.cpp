#include "engine/forms/expr/evaluator.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/format.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/tables/tables.h"

using namespace ifr;

ExpressionStack gScopeStack;
ExpressionStack gValueStack;
const UINT8* gCurrentCheckOpcode = nullptr;

namespace {

EFI_UNICODE_COLLATION_PROTOCOL* gUnicodeCollation = nullptr;
constexpr UINT16 kIfrVersion = 0x231;

IFR_VALUE Boolean(bool value) {
  IFR_VALUE v;
  v.SetNumber(IFR_TYPE_BOOLEAN, value ? 1 : 0);
  return v;
}

IFR_VALUE Number(UINT8 type, UINT64 n) {
  IFR_VALUE v;
  v.SetNumber(type, n);
  return v;
}

IFR_VALUE Undefined() { return Number(IFR_TYPE_OTHER, 0); }

EFI_HII_HANDLE HandleOf(UINT64 handle) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)); }

// A string's text in a pool buffer that frees itself.
class Text {
 public:
  Text(UINT64 handle, UINT16 id) : text_(GetLocalizedString(HandleOf(handle), id, nullptr)) {}
  explicit Text(CHAR16* owned) : text_(owned) {}
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { IgnoreStatus(FreePoolAndClear(&text_)); }
  CHAR16* Get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }

 private:
  CHAR16* text_;
};

void UpperAsciiLetters(CHAR16* text) { UpcaseStringN(text, StringLength(text)); }

EFI_STATUS NewString(UINT64 handle, const CHAR16* text, IFR_VALUE* out) {
  const EFI_STRING_ID id = AddStringToAllLanguages(HandleOf(handle), text);
  if (id == kNoStringId || id == 0) return EFI_OUT_OF_RESOURCES;
  *out = Number(IFR_TYPE_STRING, id);
  return EFI_SUCCESS;
}

bool IsQuestionIdOperand(const IFR_VALUE& v) { return v.IsNumber() && v.Number() <= 0xFFFF; }

bool IsCheckRecord(const CONTROL_RECORD& control) {
  return control.Type == CONTROL_TYPE_INCONSISTENT_IF || control.Type == CONTROL_TYPE_NO_SUBMIT_IF;
}

bool ScopeHasThis(const UINT8* op) {
  if (op == nullptr || !OpensScope(op)) return false;
  const UINT8* end = SkipScope(op);
  for (const UINT8* p = op; p < end; p = NextOp(p)) {
    if (OpCode(p) == kThis) return true;
  }
  return false;
}

// The control that holds the question on the page (or any page of its form set).
CONTROL_RECORD* FindQuestion(UINT16 questionId, UINT32 pageIndex, bool* pageRemoved) {
  *pageRemoved = false;
  const PAGE_RECORD* page = PageAt(pageIndex);
  if (page == nullptr || page->Handle == kNoFormSet) {
    *pageRemoved = true;
    return nullptr;
  }
  // While a check runs, the check itself stands for its question when it reads it through
  // THIS (a STRING question then reads as its text); otherwise the question's own record does.
  const bool checkReadsThis = gCurrentCheckOpcode != nullptr && ScopeHasThis(gCurrentCheckOpcode);
  CONTROL_RECORD* question = nullptr;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
    if (control == nullptr || control->QuestionId != questionId) continue;
    if (!IsCheckRecord(*control)) {
      if (!checkReadsThis) return control;
      if (question == nullptr) question = control;
    } else if (checkReadsThis && control->ChainBytes() == gCurrentCheckOpcode) {
      return control;
    }
  }
  if (question != nullptr) return question;
  const UINT64 handle = page->Handle;
  const UINT32 pages = PageCount();
  for (UINT32 n = 0; n < pages; ++n) {
    const PAGE_RECORD* other = PageAt(n);
    if (other == nullptr || other->Handle != handle) continue;
    for (UINT32 i = 0; i < other->ControlCount; ++i) {
      CONTROL_RECORD* control = ControlAtOffset(other->ControlOffsets[i]);
      if (control != nullptr && control->QuestionId == questionId) return control;
    }
  }
  return nullptr;
}

// The question a check record checks: the nearest control before it that is no check.
const CONTROL_RECORD* CheckedQuestion(const CONTROL_RECORD* check) {
  const PAGE_RECORD* page = PageAt(check->PageNumber);
  if (page == nullptr) return nullptr;
  const CONTROL_RECORD* last = nullptr;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    const CONTROL_RECORD* control = ControlAtOffset(page->ControlOffsets[i]);
    if (control == check) return last;
    if (control != nullptr && !IsCheckRecord(*control)) last = control;
  }
  return nullptr;
}

EFI_STATUS ReadQuestion(const CONTROL_RECORD* control, IFR_VALUE* value, UINTN depth) {
  const UINT8* op = control->OpcodeBytes();
  if (op != nullptr) {
    UINTN width = GetIfrStorageWidth(op);
    if (width > 8) width = 8;
    if (width == 0) return EFI_SUCCESS;
    return ReadCachedValue(control->VariableSlot, GetIfrVarOffset(op), width, value->Value, FALSE);
  }
  if (!ScopeHasThis(control->ChainBytes())) return EFI_UNSUPPORTED;
  const CONTROL_RECORD* question = CheckedQuestion(control);
  if (question == nullptr || question->OpcodeBytes() == nullptr || depth > 0) return EFI_NOT_FOUND;
  const UINT8* questionOp = question->OpcodeBytes();
  if (OpCode(questionOp) == kString) {
    const UINTN width = GetIfrStorageWidth(questionOp);
    auto* text = static_cast<CHAR16*>(PoolAllocZero(width + sizeof(CHAR16)));
    if (text == nullptr) return EFI_OUT_OF_RESOURCES;
    Text owned(text);
    if (width != 0)
      RETURN_IF_ERROR(ReadCachedValue(question->VariableSlot, GetIfrVarOffset(questionOp), width, text, FALSE));
    if (text[0] == 0) return EFI_NOT_STARTED;
    return NewString(control->Handle, text, value);
  }
  return ReadQuestion(question, value, depth + 1);
}

class Evaluation {
 public:
  explicit Evaluation(const CONTROL_RECORD* control) : control_(control) {}
  EFI_STATUS Step(const UINT8* op);
  // The expression ended early with an undefined value.
  bool Ended() const { return ended_; }
  // MAP pops a value and pushes the result of the first of its scope's pairs whose match
  // equals it; the caller steps over the whole scope.
  EFI_STATUS Map(const UINT8* op);

 private:
  EFI_STATUS Push(const IFR_VALUE& v) { return gValueStack.Push(v); }
  EFI_STATUS Pop(IFR_VALUE* v) { return gValueStack.Pop(v); }
  EFI_STATUS QuestionValue(UINT16 id, UINT32 page, IFR_VALUE* out) {
    *out = Number(IFR_TYPE_NUM_64, 0);
    return GetQuestionValue(id, page, out);
  }
  EFI_STATUS Binary(UINT8 opcode);
  EFI_STATUS Compare(UINT8 opcode);
  EFI_STATUS StringOp(const UINT8* op);
  EFI_STATUS QuestionRef3(const UINT8* op);
  UINT32 FindTopPageByDevicePath(UINT16 pathStringId, UINT32* matches) const;
  EFI_STATUS StringSearchOp(const UINT8* op);
  EFI_STATUS StoreOp(const UINT8* op);

  const CONTROL_RECORD* control_;
  bool ended_ = false;
};

// Bytes of a store value of an IFR value type; 0 for a type no store holds.
UINTN StoreTypeWidth(UINT8 type) {
  switch (type) {
    case IFR_TYPE_NUM_8:
    case IFR_TYPE_BOOLEAN:
      return 1;
    case IFR_TYPE_NUM_16:
    case IFR_TYPE_STRING:
      return 2;
    case IFR_TYPE_NUM_32:
    case IFR_TYPE_DATE:
      return 4;
    case IFR_TYPE_NUM_64:
      return 8;
    case IFR_TYPE_TIME:
      return 3;
    default:
      return 0;
  }
}

// GET and SET: {u16 varstore id, u16 offset, u8 value type} of a store of the control's form
// set, read from and written to the current values.
EFI_STATUS Evaluation::StoreOp(const UINT8* op) {
  const UINT8 type = Field<UINT8>(op, 6);
  const UINTN width = StoreTypeWidth(type);
  UINT32 slot = 0;
  const bool found = !EFI_ERROR(FindVariableByVarStoreId(Field<UINT16>(op, 2), control_, &slot));
  if (OpCode(op) == kGet) {
    if (!found || width == 0) return Push(Undefined());
    UINT64 n = 0;
    if (EFI_ERROR(ReadCachedValue(slot, Field<UINT16>(op, 4), width, &n, FALSE))) return Push(Undefined());
    return Push(Number(type, n));
  }
  IFR_VALUE value;
  RETURN_IF_ERROR(Pop(&value));
  if (found && width != 0 && value.Type < IFR_TYPE_OTHER) {
    const UINT64 n = value.Number();
    IgnoreStatus(WriteCachedValue(slot, Field<UINT16>(op, 4), width, &n));
  }
  return Push(value);
}

EFI_STATUS Evaluation::Map(const UINT8* op) {
  IFR_VALUE value;
  RETURN_IF_ERROR(Pop(&value));
  if (!OpensScope(op)) return Push(Undefined());
  const UINT8* end = SkipScope(op);
  IFR_VALUE pair[2];
  UINTN filled = 0;
  bool anyPair = false;
  IFR_VALUE lastMatch;
  // The pairs are constants, each one opcode; the END closes the MAP.
  for (const UINT8* p = NextOp(op); p < end && OpCode(p) != kEnd; p = NextOp(p)) {
    if (OpensScope(p)) return EFI_UNSUPPORTED;
    RETURN_IF_ERROR(Step(p));
    RETURN_IF_ERROR(Pop(&pair[filled]));
    if (++filled < 2) continue;
    filled = 0;
    anyPair = true;
    lastMatch = pair[0];
    INTN sign = 0;
    if (!EFI_ERROR(CompareIfrValues(value, pair[0], control_->Handle, &sign)) && sign == 0) return Push(pair[1]);
  }
  // No pair matches: the last pair's match stands.
  return Push(anyPair ? lastMatch : Undefined());
}

EFI_STATUS Evaluation::Binary(UINT8 opcode) {
  IFR_VALUE right, left;
  RETURN_IF_ERROR(Pop(&right));
  RETURN_IF_ERROR(Pop(&left));
  if (right.Type > IFR_TYPE_DATE || left.Type > IFR_TYPE_DATE) return EFI_INVALID_PARAMETER;
  const UINT64 a = left.Number();
  const UINT64 b = right.Number();
  const UINT32 divisor = static_cast<UINT32>(b);
  UINT64 result = 0;
  switch (opcode) {
    case kBitwiseAnd:
      result = a & b;
      break;
    case kBitwiseOr:
      result = a | b;
      break;
    case kShiftLeft:
      result = a << (b & 63);
      break;
    case kShiftRight:
      result = a >> (b & 63);
      break;
    case kAdd:
      result = a + b;
      break;
    case kSubtract:
      result = a - b;
      break;
    case kMultiply:
      result = a * divisor;
      break;
    case kDivide:
    case kModulo:
      // Nothing divides by zero: the result is undefined.
      if (divisor == 0) return Push(Undefined());
      result = opcode == kDivide ? a / divisor : a % divisor;
      break;
  }
  return Push(Number(IFR_TYPE_NUM_64, result));
}

EFI_STATUS Evaluation::Compare(UINT8 opcode) {
  IFR_VALUE right, left;
  RETURN_IF_ERROR(Pop(&right));
  RETURN_IF_ERROR(Pop(&left));
  if (right.Type > IFR_TYPE_BOOLEAN && right.Type != IFR_TYPE_STRING) return EFI_INVALID_PARAMETER;
  INTN sign = 0;
  RETURN_IF_ERROR(CompareIfrValues(left, right, control_->Handle, &sign));
  switch (opcode) {
    case kEqual:
      return Push(Boolean(sign == 0));
    case kNotEqual:
      return Push(Boolean(sign != 0));
    case kGreaterThan:
      return Push(Boolean(sign > 0));
    case kGreaterEqual:
      return Push(Boolean(sign >= 0));
    case kLessThan:
      return Push(Boolean(sign < 0));
    default:
      return Push(Boolean(sign <= 0));
  }
}

EFI_STATUS Evaluation::QuestionRef3(const UINT8* op) {
  IFR_VALUE id;
  RETURN_IF_ERROR(Pop(&id));
  if (!IsQuestionIdOperand(id)) return EFI_NOT_FOUND;
  const UINT16 question = static_cast<UINT16>(id.Number());
  IFR_VALUE value;
  UINT32 page = control_->PageNumber;
  // The opcode's length tells which fields follow: a device-path string, then a form set GUID.
  const UINT16 pathStringId = OpLength(op) >= 4 ? Field<UINT16>(op, 2) : 0;
  EFI_GUID guid = {};
  if (OpLength(op) >= 4 + sizeof(EFI_GUID)) memcpy(&guid, op + 4, sizeof(guid));
  UINT16 guidPage = 0;
  if (guid != EFI_GUID{} && !EFI_ERROR(FindPageByFormSetGuid(&guid, &guidPage))) {
    page = guidPage;
  } else if (pathStringId != 0) {
    UINT32 matches = 0;
    const UINT32 found = FindTopPageByDevicePath(pathStringId, &matches);
    // A path that names more than one form set leaves the whole expression undefined.
    if (matches > 1) {
      ended_ = true;
      return EFI_SUCCESS;
    }
    if (matches == 1) page = found;
  }
  RETURN_IF_ERROR(QuestionValue(question, page, &value));
  return Push(value);
}

// The top-level page (one without a parent) whose form set was published by the driver whose
// device path reads as the control's string; *matches counts the pages that do.
UINT32 Evaluation::FindTopPageByDevicePath(UINT16 pathStringId, UINT32* matches) const {
  *matches = 0;
  Text wanted(control_->Handle, pathStringId);
  if (!wanted || wanted.Get()[0] == 0) return 0;
  UINT32 found = 0;
  for (UINT32 n = 1, pages = PageCount(); n < pages; ++n) {
    const PAGE_RECORD* page = PageAt(n);
    if (page == nullptr || page->ParentPage != 0 || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) {
      continue;
    }
    EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
    if (EFI_ERROR(GetHiiHandleDevicePath(HandleOf(page->Handle), &path))) continue;
    Text text(DevicePathToTextString(path));
    if (!text || CompareString(text.Get(), wanted.Get()) != 0) continue;
    if (++*matches == 1) found = n;
  }
  return found;
}

EFI_STATUS Evaluation::StringOp(const UINT8* op) {
  const UINT64 handle = control_->Handle;
  switch (OpCode(op)) {
    case kToLower:
    case kToUpper: {
      IFR_VALUE s;
      RETURN_IF_ERROR(Pop(&s));
      if (s.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text text(handle, s.StringId());
      if (!text) return EFI_NOT_FOUND;
      if (gUnicodeCollation == nullptr) RETURN_IF_ERROR(LocateUnicodeCollation(&gUnicodeCollation));
      if (OpCode(op) == kToLower) {
        gUnicodeCollation->StrLwr(gUnicodeCollation, text.Get());
      } else {
        gUnicodeCollation->StrUpr(gUnicodeCollation, text.Get());
      }
      IFR_VALUE out;
      RETURN_IF_ERROR(NewString(handle, text.Get(), &out));
      return Push(out);
    }
    case kMatch: {
      IFR_VALUE first, second;
      RETURN_IF_ERROR(Pop(&first));
      RETURN_IF_ERROR(Pop(&second));
      if (first.Type != IFR_TYPE_STRING || second.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text string(handle, first.StringId());
      Text pattern(handle, second.StringId());
      if (!string || !pattern) return EFI_NOT_FOUND;
      if (gUnicodeCollation == nullptr) RETURN_IF_ERROR(LocateUnicodeCollation(&gUnicodeCollation));
      return Push(Boolean(gUnicodeCollation->MetaiMatch(gUnicodeCollation, string.Get(), pattern.Get()) != 0));
    }
    case kToString: {
      IFR_VALUE v;
      RETURN_IF_ERROR(Pop(&v));
      if (v.Type == IFR_TYPE_STRING) return Push(v);
      CHAR16 buffer[61];
      if (v.IsNumber()) {
        const UINT8 format = Field<UINT8>(op, 2);
        const CHAR16* pattern = format <= 1 ? u"%ld" : format == 2 ? u"%lx" : format == 3 ? u"%lX" : nullptr;
        if (pattern == nullptr) return EFI_UNSUPPORTED;
        if (FormatStringN(buffer, 61, pattern, v.Number()) == kFormatFailed) return EFI_UNSUPPORTED;
      } else if (v.Type == IFR_TYPE_BOOLEAN) {
        FormatStringN(buffer, 61, v.Value[0] != 0 ? u"True" : u"False");
      } else {
        return EFI_UNSUPPORTED;
      }
      IFR_VALUE out;
      RETURN_IF_ERROR(NewString(handle, buffer, &out));
      return Push(out);
    }
    case kToUint: {
      IFR_VALUE v;
      RETURN_IF_ERROR(Pop(&v));
      if (v.Type > IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      if (v.Type != IFR_TYPE_STRING) return Push(Number(IFR_TYPE_NUM_64, v.Number()));
      Text text(handle, v.StringId());
      if (!text) return EFI_NOT_FOUND;
      UpperAsciiLetters(text.Get());
      const CHAR16* hex = FindString(text.Get(), u"0X");
      UINT8 bytes[8] = {};
      if (hex != nullptr) {
        UINTN size = sizeof(bytes);
        // More digits than fit keep their low 16.
        const CHAR16* digits = hex + 2;
        UINTN count = 0;
        while (HexDigitValue(digits[count]) >= 0) ++count;
        if (count > 16) digits += count - 16;
        RETURN_IF_ERROR(HexStringToNumberBuffer(bytes, &size, digits, nullptr));
      }
      UINT64 n;
      memcpy(&n, bytes, sizeof(n));
      return Push(Number(IFR_TYPE_NUM_64, n));
    }
    case kToBoolean: {
      IFR_VALUE v;
      RETURN_IF_ERROR(Pop(&v));
      if (v.Type <= IFR_TYPE_DATE) return Push(Boolean(v.Number() != 0));
      if (v.Type != IFR_TYPE_STRING) return Push(v);
      Text text(handle, v.StringId());
      if (!text) return EFI_INVALID_PARAMETER;
      if (CompareString(text.Get(), u"true") == 0) return Push(Boolean(true));
      if (CompareString(text.Get(), u"false") == 0) return Push(Boolean(false));
      return Push(Undefined());
    }
    case kLength: {
      IFR_VALUE s;
      RETURN_IF_ERROR(Pop(&s));
      if (s.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text text(handle, s.StringId());
      if (!text) return EFI_NOT_FOUND;
      return Push(Number(IFR_TYPE_NUM_64, StringLength(text.Get())));
    }
    case kCatenate: {
      IFR_VALUE right, left;
      RETURN_IF_ERROR(Pop(&right));
      RETURN_IF_ERROR(Pop(&left));
      if (left.Type != IFR_TYPE_STRING || right.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text a(handle, left.StringId());
      Text b(handle, right.StringId());
      if (!a || !b) return EFI_NOT_FOUND;
      const UINTN la = StringLength(a.Get());
      const UINTN lb = StringLength(b.Get());
      Text joined(static_cast<CHAR16*>(PoolAllocZero((la + lb + 1) * sizeof(CHAR16))));
      if (!joined) return EFI_OUT_OF_RESOURCES;
      memcpy(joined.Get(), a.Get(), la * sizeof(CHAR16));
      memcpy(joined.Get() + la, b.Get(), lb * sizeof(CHAR16));
      IFR_VALUE out;
      RETURN_IF_ERROR(NewString(handle, joined.Get(), &out));
      return Push(out);
    }
    default:
      return StringSearchOp(op);
  }
}

EFI_STATUS Evaluation::StringSearchOp(const UINT8* op) {
  const UINT64 handle = control_->Handle;
  IFR_VALUE third, second, first;
  RETURN_IF_ERROR(Pop(&third));
  RETURN_IF_ERROR(Pop(&second));
  RETURN_IF_ERROR(Pop(&first));
  switch (OpCode(op)) {
    case kMid: {
      // third = length, second = start, first = string.
      if (!third.IsNumber() || !second.IsNumber() || first.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text text(handle, first.StringId());
      if (!text) return EFI_NOT_FOUND;
      const UINTN length = StringLength(text.Get());
      const UINT64 start = second.Number();
      UINT64 count = third.Number();
      if (start >= length) count = 0;
      if (count > length - (start < length ? start : length)) count = length - start;
      Text piece(static_cast<CHAR16*>(PoolAllocZero((count + 1) * sizeof(CHAR16))));
      if (!piece) return EFI_OUT_OF_RESOURCES;
      if (count != 0) memcpy(piece.Get(), text.Get() + start, count * sizeof(CHAR16));
      IFR_VALUE out;
      RETURN_IF_ERROR(NewString(handle, piece.Get(), &out));
      return Push(out);
    }
    case kFind: {
      // third = start, second = what to find, first = where.
      const UINT8 format = Field<UINT8>(op, 2);
      if (format > 1) return EFI_UNSUPPORTED;
      if (!third.IsNumber() || second.Type != IFR_TYPE_STRING || first.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text needle(handle, second.StringId());
      Text haystack(handle, first.StringId());
      if (!needle || !haystack) return EFI_NOT_FOUND;
      if (format == 1) {
        UpperAsciiLetters(needle.Get());
        UpperAsciiLetters(haystack.Get());
      }
      const UINTN length = StringLength(haystack.Get());
      const UINT64 start = third.Number();
      if (start >= length) return Push(Number(IFR_TYPE_NUM_64, ~UINT64{0}));
      const CHAR16* found = FindString(haystack.Get() + start, needle.Get());
      return Push(Number(IFR_TYPE_NUM_64, found == nullptr ? ~UINT64{0} : static_cast<UINT64>(found - haystack.Get())));
    }
    case kToken: {
      // third = index, second = delimiter, first = string.
      if (!third.IsNumber() || second.Type != IFR_TYPE_STRING || first.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text delimiter(handle, second.StringId());
      Text text(handle, first.StringId());
      if (!delimiter || !text) return EFI_NOT_FOUND;
      const UINTN delimiterLength = StringLength(delimiter.Get());
      const CHAR16* piece = text.Get();
      UINT64 index = third.Number();
      const CHAR16* end = delimiterLength != 0 ? FindString(piece, delimiter.Get()) : nullptr;
      while (index != 0 && piece != nullptr) {
        piece = end != nullptr ? end + delimiterLength : nullptr;
        end = piece != nullptr && delimiterLength != 0 ? FindString(piece, delimiter.Get()) : nullptr;
        --index;
      }
      const UINTN count = piece == nullptr ? 0 : end != nullptr ? static_cast<UINTN>(end - piece) : StringLength(piece);
      Text out(static_cast<CHAR16*>(PoolAllocZero((count + 1) * sizeof(CHAR16))));
      if (!out) return EFI_OUT_OF_RESOURCES;
      if (count != 0) memcpy(out.Get(), piece, count * sizeof(CHAR16));
      IFR_VALUE value;
      RETURN_IF_ERROR(NewString(handle, out.Get(), &value));
      return Push(value);
    }
    default: {
      // SPAN: third = start, second = ranges, first = string.
      const UINT8 flags = Field<UINT8>(op, 2);
      if (!third.IsNumber() || second.Type != IFR_TYPE_STRING || first.Type != IFR_TYPE_STRING) return EFI_UNSUPPORTED;
      Text ranges(handle, second.StringId());
      Text text(handle, first.StringId());
      if (!ranges || !text) return EFI_NOT_FOUND;
      const UINTN length = StringLength(text.Get());
      const UINTN pairs = StringLength(ranges.Get()) / 2;
      const UINT64 start = third.Number();
      if (length == 0 || start >= length) return EFI_UNSUPPORTED;
      UINTN position = start;
      for (; position < length; ++position) {
        const CHAR16 c = text.Get()[position];
        bool stop = false;
        for (UINTN p = 0; p < pairs && !stop; ++p) {
          const bool inside = c >= ranges.Get()[2 * p] && c <= ranges.Get()[2 * p + 1];
          stop = flags == 0 ? inside : !inside;
        }
        if (stop) break;
      }
      return Push(Number(IFR_TYPE_NUM_64, position));
    }
  }
}

EFI_STATUS Evaluation::Step(const UINT8* op) {
  switch (OpCode(op)) {
    case kEqIdVal: {
      IFR_VALUE q;
      RETURN_IF_ERROR(QuestionValue(Field<UINT16>(op, 2), control_->PageNumber, &q));
      return Push(Boolean(q.Number() == Field<UINT16>(op, 4)));
    }
    case kEqIdId: {
      IFR_VALUE a, b;
      RETURN_IF_ERROR(QuestionValue(Field<UINT16>(op, 2), control_->PageNumber, &a));
      RETURN_IF_ERROR(QuestionValue(Field<UINT16>(op, 4), control_->PageNumber, &b));
      return Push(Boolean(a.Number() == b.Number()));
    }
    case kEqIdValList: {
      IFR_VALUE q;
      RETURN_IF_ERROR(QuestionValue(Field<UINT16>(op, 2), control_->PageNumber, &q));
      const UINT16 count = Field<UINT16>(op, 4);
      bool found = false;
      for (UINT16 i = 0; i < count && !found; ++i) {
        if (6 + 2 * UINTN{i} + 2 > OpLength(op)) break;
        found = static_cast<UINT16>(q.Number()) == Field<UINT16>(op, 6 + 2 * UINTN{i});
      }
      return Push(Boolean(found));
    }
    case kAnd:
    case kOr: {
      IFR_VALUE a, b;
      RETURN_IF_ERROR(Pop(&a));
      RETURN_IF_ERROR(Pop(&b));
      if (a.Type != IFR_TYPE_BOOLEAN || b.Type != IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
      const bool x = a.Value[0] != 0;
      const bool y = b.Value[0] != 0;
      return Push(Boolean(OpCode(op) == kAnd ? (x && y) : (x || y)));
    }
    case kNot: {
      IFR_VALUE a;
      RETURN_IF_ERROR(Pop(&a));
      if (a.Type != IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
      return Push(Boolean(a.Value[0] == 0));
    }
    case kVersion:
      return Push(Number(IFR_TYPE_NUM_16, kIfrVersion));
    case kEqual:
    case kNotEqual:
    case kGreaterThan:
    case kGreaterEqual:
    case kLessThan:
    case kLessEqual:
      return Compare(OpCode(op));
    case kBitwiseAnd:
    case kBitwiseOr:
    case kShiftLeft:
    case kShiftRight:
    case kAdd:
    case kSubtract:
    case kMultiply:
    case kDivide:
    case kModulo:
      return Binary(OpCode(op));
    case kBitwiseNot: {
      IFR_VALUE a;
      RETURN_IF_ERROR(Pop(&a));
      if (a.Type > IFR_TYPE_DATE) return EFI_INVALID_PARAMETER;
      return Push(Number(IFR_TYPE_NUM_64, ~a.Number()));
    }
    case kQuestionRef1: {
      IFR_VALUE q;
      RETURN_IF_ERROR(QuestionValue(Field<UINT16>(op, 2), control_->PageNumber, &q));
      return Push(q);
    }
    case kQuestionRef2: {
      IFR_VALUE id, q;
      RETURN_IF_ERROR(Pop(&id));
      if (!IsQuestionIdOperand(id)) return EFI_NOT_FOUND;
      RETURN_IF_ERROR(QuestionValue(static_cast<UINT16>(id.Number()), control_->PageNumber, &q));
      return Push(q);
    }
    case kQuestionRef3:
      return QuestionRef3(op);
    case kUint8:
      return Push(Number(IFR_TYPE_NUM_8, Field<UINT8>(op, 2)));
    case kUint16:
      return Push(Number(IFR_TYPE_NUM_16, Field<UINT16>(op, 2)));
    case kUint32:
      return Push(Number(IFR_TYPE_NUM_32, Field<UINT32>(op, 2)));
    case kUint64:
      return Push(Number(IFR_TYPE_NUM_64, Field<UINT64>(op, 2)));
    case kTrue:
      return Push(Boolean(true));
    case kFalse:
      return Push(Boolean(false));
    case kStringRef1:
      return Push(Number(IFR_TYPE_STRING, Field<UINT16>(op, 2)));
    case kStringRef2: {
      IFR_VALUE id;
      RETURN_IF_ERROR(Pop(&id));
      if (!IsQuestionIdOperand(id)) return EFI_NOT_FOUND;
      Text text(control_->Handle, static_cast<UINT16>(id.Number()));
      if (text) return Push(Number(IFR_TYPE_STRING, id.Number()));
      IFR_VALUE empty;
      RETURN_IF_ERROR(NewString(control_->Handle, u"", &empty));
      return Push(empty);
    }
    case kConditional: {
      IFR_VALUE first, second, condition;
      RETURN_IF_ERROR(Pop(&first));
      RETURN_IF_ERROR(Pop(&second));
      RETURN_IF_ERROR(Pop(&condition));
      if (condition.Type != IFR_TYPE_BOOLEAN) return EFI_INVALID_PARAMETER;
      return Push(condition.Value[0] != 0 ? first : second);
    }
    case kZero:
      return Push(Number(IFR_TYPE_NUM_8, 0));
    case kOne:
      return Push(Number(IFR_TYPE_NUM_8, 1));
    case kOnes:
      return Push(Number(IFR_TYPE_NUM_64, ~UINT64{0}));
    case kUndefined:
      return Push(Undefined());
    case kDup: {
      IFR_VALUE a;
      RETURN_IF_ERROR(Pop(&a));
      RETURN_IF_ERROR(Push(a));
      return Push(a);
    }
    case kGet:
    case kSet:
      return StoreOp(op);
    case kThis: {
      IFR_VALUE q;
      RETURN_IF_ERROR(QuestionValue(control_->QuestionId, control_->PageNumber, &q));
      return Push(q);
    }
    case kToLower:
    case kToUpper:
    case kMatch:
    case kToString:
    case kToUint:
    case kToBoolean:
    case kLength:
    case kCatenate:
    case kMid:
    case kFind:
    case kToken:
    case kSpan:
      return StringOp(op);
    default:
      return EFI_NOT_FOUND;
  }
}

// Whether an opcode takes part in an expression (anything else ends it).
bool IsExpressionOpcode(UINT8 opcode) {
  switch (opcode) {
    case kEqIdVal:
    case kEqIdId:
    case kEqIdValList:
    case kAnd:
    case kOr:
    case kNot:
    case kToLower:
    case kToUpper:
    case kVersion:
    case kMatch:
    case kEqual:
    case kNotEqual:
    case kGreaterThan:
    case kGreaterEqual:
    case kLessThan:
    case kLessEqual:
    case kBitwiseAnd:
    case kBitwiseOr:
    case kBitwiseNot:
    case kShiftLeft:
    case kShiftRight:
    case kAdd:
    case kSubtract:
    case kMultiply:
    case kDivide:
    case kModulo:
    case kQuestionRef1:
    case kQuestionRef2:
    case kUint8:
    case kUint16:
    case kUint32:
    case kUint64:
    case kTrue:
    case kFalse:
    case kToUint:
    case kToString:
    case kToBoolean:
    case kMid:
    case kFind:
    case kToken:
    case kStringRef1:
    case kStringRef2:
    case kConditional:
    case kQuestionRef3:
    case kZero:
    case kOne:
    case kOnes:
    case kUndefined:
    case kLength:
    case kDup:
    case kThis:
    case kSpan:
    case kCatenate:
    case kGet:
    case kSet:
    case kMap:
      return true;
    default:
      return false;
  }
}

}  // namespace

EFI_STATUS ExpressionStack::Grow() {
  if (capacity_ + kGrowth > kLimit) return EFI_OUT_OF_RESOURCES;
  auto* cells = static_cast<IFR_VALUE*>(
      ResizePoolBuffer(cells_, capacity_ * sizeof(IFR_VALUE), (capacity_ + kGrowth) * sizeof(IFR_VALUE)));
  if (cells == nullptr) return EFI_OUT_OF_RESOURCES;
  cells_ = cells;
  capacity_ += kGrowth;
  return EFI_SUCCESS;
}

EFI_STATUS ExpressionStack::Push(const IFR_VALUE& value) {
  if (top_ == capacity_) RETURN_IF_ERROR(Grow());
  cells_[top_++] = value;
  return EFI_SUCCESS;
}

EFI_STATUS ExpressionStack::Pop(IFR_VALUE* value) {
  if (top_ == 0) {
    *value = {};
    return EFI_ACCESS_DENIED;
  }
  *value = cells_[--top_];
  return EFI_SUCCESS;
}

void ExpressionStack::Release() {
  IgnoreStatus(FreePoolAndClear(&cells_));
  top_ = 0;
  capacity_ = 0;
}

EFI_STATUS PushScopeOpcode(UINT8 opcode) {
  IFR_VALUE cell = {};
  cell.Value[0] = opcode;
  return gScopeStack.Push(cell);
}

EFI_STATUS PopScopeOpcode(UINT8* opcode) {
  IFR_VALUE cell;
  const EFI_STATUS status = gScopeStack.Pop(&cell);
  *opcode = EFI_ERROR(status) ? 0 : cell.Value[0];
  return status;
}

EFI_STATUS PushExpressionValue(const IFR_VALUE& value) { return gValueStack.Push(value); }
EFI_STATUS PopExpressionValue(IFR_VALUE* value) { return gValueStack.Pop(value); }

EFI_STATUS EvaluateIfrExpression(const CONTROL_RECORD* control, IFR_VALUE* result, UINT64* length) {
  gValueStack.Truncate(0);
  *result = Undefined();
  *length = 0;
  const UINT8* start = control->ChainBytes();
  if (start == nullptr) return EFI_SUCCESS;
  const UINT8 first = OpCode(start);
  if (first != kSuppressIf && first != kNoSubmitIf && first != kInconsistentIf && first != kGrayOutIf &&
      first != kDisableIf && first != kValue && first != kRead && first != kWrite) {
    return EFI_SUCCESS;
  }
  // Without its scope bit the opcode holds no expression; nothing after it belongs to it.
  if (!OpensScope(start)) return EFI_SUCCESS;
  // The scope stack is shared with the parser: this evaluation owns only what it pushes.
  const UINTN base = gScopeStack.Depth();
  RETURN_IF_ERROR(PushScopeOpcode(first));
  if (first == kNoSubmitIf || first == kInconsistentIf) gCurrentCheckOpcode = start;
  Evaluation evaluation(control);
  UINTN h = OpLength(start);
  EFI_STATUS status = EFI_SUCCESS;
  bool lastWasEnd = false;
  for (;;) {
    if (gScopeStack.Depth() == base) {
      if (lastWasEnd) h += OpLength(start + h);
      IFR_VALUE value;
      status = gValueStack.Pop(&value);
      if (EFI_ERROR(status)) break;
      IFR_VALUE extra;
      if (!EFI_ERROR(gValueStack.Pop(&extra))) {
        status = EFI_INVALID_PARAMETER;
        break;
      }
      *result = value;
      break;
    }
    const UINT8* op = start + h;
    lastWasEnd = OpCode(op) == kEnd;
    if (lastWasEnd) {
      // An END closes one level; only the outermost one is counted in the length above.
      gScopeStack.Truncate(gScopeStack.Depth() - 1);
      if (gScopeStack.Depth() != base) h += OpLength(op);
      continue;
    }
    // Any other opcode ends the expression: what is on the stack is its value.
    if (!IsExpressionOpcode(OpCode(op))) {
      gScopeStack.Truncate(base);
      continue;
    }
    if (OpCode(op) == kMap) {
      // The MAP takes its whole scope: its pairs are no values of the expression itself.
      status = evaluation.Map(op);
      if (EFI_ERROR(status)) break;
      h += OpensScope(op) ? static_cast<UINTN>(SkipScope(op) - op) : OpLength(op);
      continue;
    }
    status = evaluation.Step(op);
    if (EFI_ERROR(status) || evaluation.Ended()) break;
    if (OpensScope(op) && EFI_ERROR(status = PushScopeOpcode(OpCode(op)))) break;
    h += OpLength(op);
  }
  gScopeStack.Truncate(base);
  gValueStack.Truncate(0);
  gCurrentCheckOpcode = nullptr;
  *length = h;
  return status;
}

EFI_STATUS EvaluateQuestionExpression(const UINT8* first, const CONTROL_RECORD* control, IFR_VALUE* value) {
  CONTROL_RECORD copy = *control;
  copy.ConditionChain = reinterpret_cast<UINTN>(first);
  UINT64 length = 0;
  return EvaluateIfrExpression(&copy, value, &length);
}

EFI_STATUS CompareIfrValues(const IFR_VALUE& a, const IFR_VALUE& b, UINT64 hiiHandle, INTN* result) {
  if (a.Type >= IFR_TYPE_OTHER || b.Type >= IFR_TYPE_OTHER) return EFI_INVALID_PARAMETER;
  const bool aString = a.Type == IFR_TYPE_STRING;
  const bool bString = b.Type == IFR_TYPE_STRING;
  if (!aString && !bString) {
    // The difference is taken as signed, as the forms expect.
    const INT64 difference = static_cast<INT64>(a.Number() - b.Number());
    *result = difference > 0 ? 1 : difference < 0 ? -1 : 0;
    return EFI_SUCCESS;
  }
  if (aString != bString) return EFI_INVALID_PARAMETER;
  if (a.StringId() == 0 || b.StringId() == 0) return EFI_INVALID_PARAMETER;
  if (a.StringId() == b.StringId()) {
    *result = 0;
    return EFI_SUCCESS;
  }
  Text x(hiiHandle, a.StringId());
  Text y(hiiHandle, b.StringId());
  if (!x || !y) return EFI_INVALID_PARAMETER;
  UINTN i = 0;
  while (x.Get()[i] != 0 && x.Get()[i] == y.Get()[i]) ++i;
  *result = static_cast<INTN>(x.Get()[i]) - static_cast<INTN>(y.Get()[i]);
  return EFI_SUCCESS;
}

EFI_STATUS GetQuestionValue(UINT16 questionId, UINT32 pageIndex, IFR_VALUE* value) {
  bool removed = false;
  const CONTROL_RECORD* control = FindQuestion(questionId, pageIndex, &removed);
  if (removed) return EFI_NOT_FOUND;
  if (control == nullptr) return EFI_SUCCESS;
  return ReadQuestion(control, value, 0);
}

EFI_STATUS SetQuestionValue(UINT16 questionId, UINT32 pageIndex, const IFR_VALUE& value) {
  bool removed = false;
  const CONTROL_RECORD* control = FindQuestion(questionId, pageIndex, &removed);
  if (removed) return EFI_NOT_FOUND;
  if (control == nullptr || control->OpcodeBytes() == nullptr) return EFI_SUCCESS;
  UINTN width = GetIfrStorageWidth(control->OpcodeBytes());
  if (width > 8) width = 8;
  if (width == 0) return EFI_SUCCESS;
  const UINT64 n = value.Number();
  return WriteCachedValue(control->VariableSlot, GetIfrVarOffset(control->OpcodeBytes()), width, &n);
}

EFI_STATUS FindVariableByVarStoreId(UINT16 varStoreId, const CONTROL_RECORD* control, UINT32* slot) {
  const UINT32 count = VariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD* variable = GetVariableRecord(i);
    if (variable != nullptr && variable->Handle == control->Handle && variable->VarStoreId == varStoreId) {
      *slot = i;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS FindPageByFormSetGuid(const EFI_GUID* guid, UINT16* page) {
  const UINT32 pages = PageCount();
  if (pages == 0 || PageIdTable().Count() == 0) return EFI_INVALID_PARAMETER;
  for (UINT32 n = 0; n < pages; ++n) {
    const PAGE_RECORD* record = PageAt(n);
    const PAGE_ID_RECORD* id = record != nullptr ? GetPageIdRecord(record->PageIdIndex) : nullptr;
    if (id != nullptr && id->FormSetGuid == *guid) {
      *page = static_cast<UINT16>(n);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

UINTN GetConditionScopeLength(const UINT8* opcode) {
  if (opcode == nullptr || !IsConditionScope(OpCode(opcode)) || !OpensScope(opcode)) return 0;
  return static_cast<UINTN>(SkipScope(opcode) - opcode);
}
