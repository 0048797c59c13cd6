#include "board/drivers/delete_choices.h"

#include <string.h>

#include "board/board_forms.h"
#include "board/drivers/boot_options.h"
#include "board/drivers/form_languages.h"
#include "platform/base/byte_reader.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT8 kOneOf = 0x05;
constexpr UINT8 kOneOfOption = 0x09;
constexpr UINT8 kEnd = 0x29;
constexpr UINT8 kScope = 0x80;
constexpr UINT8 kLengthMask = 0x7F;
constexpr UINTN kQuestionIdOffset = 6;
constexpr UINTN kOptionSize = 8;  // header, text, flags, type and a 16-bit value
constexpr UINT8 kTypeNumber16 = 1;
constexpr UINTN kMaxChoices = 64;
constexpr UINTN kMaxDescription = 64;
constexpr UINT8 kFormsPackage = 0x02;
constexpr UINT32 kEndPackage = 0xDF000004;
constexpr UINT8 kGuidOpcode = 0x5F;
constexpr UINTN kRoomOpcodeMin = 2 + sizeof(EFI_GUID);

struct Opcode {
  UINTN at;
  UINT8 code;
  UINT8 length;
  bool scope;
};

std::optional<Opcode> ReadOpcode(const ByteReader& package, UINTN at) {
  auto window = package.Window(at, 2);
  if (!window) return std::nullopt;
  const auto code = window->Read<UINT8>();
  const auto length = window->Read<UINT8>();
  const UINT8 bytes = *length & kLengthMask;
  if (bytes < 2 || !package.Window(at, bytes)) return std::nullopt;
  return Opcode{at, *code, bytes, (*length & kScope) != 0};
}

// The ONE_OF of the question: where it starts and where its scope's END starts.
bool FindOneOf(const ByteReader& package, UINTN size, UINT16 question, UINTN* oneOf, UINTN* end) {
  for (UINTN at = 4; at < size;) {
    auto op = ReadOpcode(package, at);
    if (!op) return false;
    UINT16 id = 0;
    if (op->code == kOneOf && op->length > kQuestionIdOffset + 1) {
      memcpy(&id, package.Rest().data() + at + kQuestionIdOffset, sizeof(id));
    }
    if (op->code == kOneOf && op->scope && id == question) {
      int depth = 1;
      for (UINTN inner = at + op->length; inner < size;) {
        auto next = ReadOpcode(package, inner);
        if (!next) return false;
        if (next->code == kEnd && --depth == 0) {
          *oneOf = at;
          *end = inner;
          return true;
        }
        if (next->scope) ++depth;
        inner += next->length;
      }
      return false;
    }
    at += op->length;
  }
  return false;
}

// The texts of the choices, one string a row, made once and then rewritten: each refresh
// would otherwise add a string package's worth of new strings to the database.
struct ChoiceTexts {
  EFI_HII_HANDLE forms = nullptr;
  EFI_STRING_ID ids[kMaxChoices] = {};
};
ChoiceTexts gBootTexts, gDriverTexts;

// A row's text is a boot option's name, the same in every language: a rewrite that reached
// only one language would leave the others naming the option that had the row before.
// English is written first: it tells whether the row's string still exists, or makes it.
EFI_STATUS SetChoiceText(EFI_HII_STRING_PROTOCOL* strings, ChoiceTexts& texts, UINTN row, const CHAR16* text) {
  static constexpr CHAR8 kFirstLanguage[] = "en-US";
  const bool known = texts.ids[row] != 0 && !EFI_ERROR(strings->SetString(strings, texts.forms, texts.ids[row],
                                                                          kFirstLanguage, text, nullptr));
  if (!known)
    RETURN_IF_ERROR(strings->NewString(strings, texts.forms, &texts.ids[row], kFirstLanguage, nullptr, text, nullptr));
  const EFI_STRING_ID id = texts.ids[row];
  IgnoreStatus(ForEachFormLanguage(strings, texts.forms, [&](const CHAR8* language) {
    if (strcmp(language, kFirstLanguage) == 0) return EFI_SUCCESS;
    return strings->SetString(strings, texts.forms, id, language, text, nullptr);
  }));
  return EFI_SUCCESS;
}

UINTN Choices(LoadOptionKind kind, EFI_HII_STRING_PROTOCOL* strings, EFI_HII_HANDLE forms, OneOfChoice* out) {
  ChoiceTexts& texts = kind == LoadOptionKind::Boot ? gBootTexts : gDriverTexts;
  if (texts.forms != forms) texts = ChoiceTexts{forms};
  UINT16 order[kMaxChoices];
  const UINTN count = ReadLoadOrder(kind, order, kMaxChoices);
  UINTN made = 0;
  for (UINTN i = 0; i < count; ++i) {
    CHAR16 description[kMaxDescription];
    // Setup deletes no legacy option, so none is offered.
    if (kind == LoadOptionKind::Boot && BootOptionIsLegacy(order[i])) continue;
    if (!ReadLoadOptionDescription(kind, order[i], description, kMaxDescription)) continue;
    if (EFI_ERROR(SetChoiceText(strings, texts, made, description))) continue;
    out[made] = {texts.ids[made], order[i]};
    ++made;
  }
  return made;
}

// The bytes of the room opcodes in [from, to): the compiled one-of's space for run-time options.
UINTN RoomBytes(const ByteReader& package, UINTN from, UINTN to) {
  UINTN room = 0;
  for (UINTN at = from; at < to;) {
    auto op = ReadOpcode(package, at);
    if (!op) return room;
    EFI_GUID guid{};
    if (op->code == kGuidOpcode && !op->scope && op->length >= kRoomOpcodeMin) {
      memcpy(&guid, package.Rest().data() + at + 2, sizeof(guid));
      if (guid == board_forms::kOptionRoomGuid) room += op->length;
    }
    at += op->length;
  }
  return room;
}

// Fills `size` bytes with room opcodes, none longer than an opcode may be or shorter than one
// holding the GUID. `size` is 0 or at least one such opcode.
UINT8* WriteRoom(UINT8* at, UINTN size) {
  constexpr UINTN kLongest = kLengthMask;
  while (size != 0) {
    const UINTN length =
        size <= kLongest ? size : (size - kLongest >= kRoomOpcodeMin ? kLongest : size - kRoomOpcodeMin);
    at[0] = kGuidOpcode;
    at[1] = static_cast<UINT8>(length);
    memcpy(at + 2, &board_forms::kOptionRoomGuid, sizeof(EFI_GUID));
    memset(at + kRoomOpcodeMin, 0, length - kRoomOpcodeMin);
    at += length;
    size -= length;
  }
  return at;
}

}  // namespace

UINTN RewriteOneOfChoices(std::span<const UINT8> package, UINT16 question, std::span<const OneOfChoice> choices,
                          UINT8* out, UINTN capacity) {
  ByteReader reader(package);
  auto header = reader.Peek<UINT32>();
  if (!header || (*header >> 24) != kFormsPackage || (*header & 0xFFFFFF) != package.size()) return 0;
  UINTN oneOf = 0, end = 0;
  if (!FindOneOf(reader, package.size(), question, &oneOf, &end)) return 0;
  const UINT8 oneOfLength = package[oneOf + 1] & kLengthMask;
  // The first option stays ("Select one"); the others are today's.
  UINTN keptEnd = oneOf + oneOfLength;
  if (auto first = ReadOpcode(reader, keptEnd); first && first->code == kOneOfOption && keptEnd < end) {
    keptEnd += first->length;
  }
  // The choices take the place of the compiled room, so that the package keeps its length and
  // everything after the one-of its offset, which pre-parsed pages point by. Choices beyond the
  // room grow the package instead (its pages are then parsed afresh).
  const UINTN room = RoomBytes(reader, keptEnd, end);
  const UINTN used = kOptionSize * choices.size();
  const UINTN left = room >= used && (room - used == 0 || room - used >= kRoomOpcodeMin) ? room - used : 0;
  const UINTN size = keptEnd + used + left + (package.size() - end);
  if (size > capacity || size > 0xFFFFFF) return 0;
  memcpy(out, package.data(), keptEnd);
  // Option numbers start at 0: the question's range opens to take them (a 16-bit minimum).
  constexpr UINTN kMinimumOffset = 14;
  constexpr UINT8 kSizeMask = 0x03, kSize16 = 1;
  if ((package[oneOf + 13] & kSizeMask) == kSize16 && oneOfLength >= kMinimumOffset + 2) {
    out[oneOf + kMinimumOffset] = out[oneOf + kMinimumOffset + 1] = 0;
  }
  UINT8* at = out + keptEnd;
  for (const OneOfChoice& choice : choices) {
    const UINT8 option[kOptionSize] = {kOneOfOption,
                                       kOptionSize,
                                       static_cast<UINT8>(choice.text),
                                       static_cast<UINT8>(choice.text >> 8),
                                       0,
                                       kTypeNumber16,
                                       static_cast<UINT8>(choice.value),
                                       static_cast<UINT8>(choice.value >> 8)};
    memcpy(at, option, sizeof(option));
    at += sizeof(option);
  }
  at = WriteRoom(at, left);
  memcpy(at, package.data() + end, package.size() - end);
  const UINT32 newHeader = static_cast<UINT32>(size) | static_cast<UINT32>(kFormsPackage) << 24;
  memcpy(out, &newHeader, sizeof(newHeader));
  return size;
}

EFI_STATUS RefreshDeleteChoices(EFI_HII_HANDLE forms) {
  auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  auto* strings = LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  if (database == nullptr || strings == nullptr || forms == nullptr) return EFI_NOT_READY;
  // The compiled list: its header, then the forms package first.
  const UINT8* compiled = board_forms::kPackageList + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  UINT32 formsHeader;
  memcpy(&formsHeader, compiled, sizeof(formsHeader));
  std::span<const UINT8> package(compiled, formsHeader & 0xFFFFFF);

  OneOfChoice boots[kMaxChoices], drivers[kMaxChoices];
  const UINTN bootCount = Choices(LoadOptionKind::Boot, strings, forms, boots);
  const UINTN driverCount = Choices(LoadOptionKind::Driver, strings, forms, drivers);
  const UINTN capacity = package.size() + kOptionSize * (bootCount + driverCount);
  PoolPtr<UINT8> first, list;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, capacity, reinterpret_cast<void**>(first.Out())));
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, capacity + sizeof(EFI_HII_PACKAGE_LIST_HEADER) + 4,
                                    reinterpret_cast<void**>(list.Out())));
  UINT8* body = list.Get() + sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  const UINTN once = RewriteOneOfChoices(package, board_forms::kQuestionDelBootOptionOption, {boots, bootCount},
                                         first.Get(), capacity);
  if (once == 0) return EFI_NOT_FOUND;
  const UINTN twice = RewriteOneOfChoices({first.Get(), once}, board_forms::kQuestionDelDriverOptionOption,
                                          {drivers, driverCount}, body, capacity);
  if (twice == 0) return EFI_NOT_FOUND;
  memcpy(body + twice, &kEndPackage, sizeof(kEndPackage));
  EFI_HII_PACKAGE_LIST_HEADER header;
  memcpy(&header, board_forms::kPackageList, sizeof(header));
  header.PackageLength = static_cast<UINT32>(sizeof(header) + twice + sizeof(kEndPackage));
  memcpy(list.Get(), &header, sizeof(header));
  return database->UpdatePackageList(database, forms, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.Get()));
}
