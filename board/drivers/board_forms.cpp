#include "board/drivers/board_forms.h"

#include <string.h>

#include "board/board_forms.h"
#include "board/drivers/boot_options.h"
#include "board/drivers/config_strings.h"
#include "board/drivers/delete_choices.h"
#include "board/drivers/profile_serializer.h"
#include "board/drivers/vendor_device_path.h"
#include "platform/base/owners.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_config_access.h"

namespace {

using board_forms::VariableInfo;

// The forms are the ones setup makes its tabs of, and "Setup" has the GUID that it looks for.
static_assert(board_forms::kFormSetGuid == kSetupFormSetGuid);
static_assert(board_forms::kSetupGuid == kSetupVariableGuid);

constexpr UINT32 kDefaultsAttributes = 3;
constexpr CHAR16 kWholeVariable[] = u"&OFFSET=0&WIDTH=";

VendorDevicePath gDevicePath = MakeVendorDevicePath(board_forms::kFormSetGuid);

const EFI_DEVICE_PATH_PROTOCOL* DevicePath() { return &gDevicePath.vendor; }

EFI_HII_HANDLE gForms = nullptr;

// The first choice of both delete questions, "Select one": it marks no option.
constexpr UINT16 kNoOptionMarked = 0xFFFF;

// Deletes a marked option and offers the choices that are left. Setup drops the option from
// its lists and its cached order itself; the board removes the variable behind it and keeps
// the stored order in step, so that discarding the other changes brings nothing back.
EFI_STATUS DeleteMarkedOption(LoadOptionKind kind, UINT16 number) {
  if (number == kNoOptionMarked) return EFI_SUCCESS;
  RETURN_IF_ERROR(DeleteLoadOption(kind, number));
  DebugPrint("board: %s%04X deleted\n", kind == LoadOptionKind::Boot ? "Boot" : "Driver", number);
  return RefreshDeleteChoices(gForms);
}

const VariableInfo* FindVariable(const EFI_GUID& guid, const CHAR16* name) {
  for (UINTN i = 0; i < board_forms::kVariableCount; ++i) {
    const VariableInfo& info = board_forms::kVariables[i];
    if (info.configAccess && info.guid == guid &&
        memcmp(info.name, name, (ConfigStringLength(info.name) + 1) * 2) == 0) {
      return &info;
    }
  }
  return nullptr;
}

// The variable's bytes: what NVRAM holds, or its standard defaults while NVRAM holds none
// of the right size.
void ReadValue(const VariableInfo& info, UINT8* block) {
  UINTN size = info.size;
  UINT32 attributes = 0;
  const EFI_STATUS status = gRT->GetVariable(info.name, &info.guid, &attributes, &size, block);
  if (EFI_ERROR(status) || size != info.size) memcpy(block, info.standardDefaults, info.size);
}

EFI_HII_CONFIG_ROUTING_PROTOCOL* Routing() { return LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>(); }

// The answer for one variable's segment of a request, as a new pool string.
EFI_STATUS ExtractOne(const VariableInfo& info, const CHAR16* segment, const CHAR16* end, CHAR16** result) {
  auto* routing = Routing();
  if (routing == nullptr) return EFI_NOT_READY;
  ConfigHeader header;
  PoolPtr<CHAR16> request;
  if (segment != nullptr && ParseConfigHeader(segment, &header) && ConfigSegmentHasOffset(header.rest, end)) {
    request.Reset(CopyConfigSpan(segment, end));
  } else {
    // The whole variable: the request names no bytes, so it gets the one element for all.
    CHAR16 tail[40];
    UINTN at = 0;
    for (const CHAR16* p = kWholeVariable; *p != 0; ++p) tail[at++] = *p;
    AppendHexNumber(tail + at, info.size);
    request.Reset(BuildConfigHeader(info.guid, info.name, DevicePath(), tail));
  }
  if (!request) return EFI_OUT_OF_RESOURCES;
  PoolPtr<UINT8> block;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, info.size, reinterpret_cast<void**>(block.Out())));
  ReadValue(info, block.Get());
  EFI_STRING progress = nullptr;
  return routing->BlockToConfig(routing, request.Get(), block.Get(), info.size, result, &progress);
}

// Joins b to a with '&' into a new string; both are freed.
CHAR16* Join(CHAR16* a, CHAR16* b) {
  if (a == nullptr) return b;
  PoolPtr<CHAR16> first(a), second(b);
  const UINTN lengthA = ConfigStringLength(a), lengthB = ConfigStringLength(b);
  CHAR16* joined = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, (lengthA + lengthB + 2) * sizeof(CHAR16),
                                  reinterpret_cast<void**>(&joined)))) {
    return nullptr;
  }
  memcpy(joined, a, lengthA * sizeof(CHAR16));
  joined[lengthA] = u'&';
  memcpy(joined + lengthA + 1, b, (lengthB + 1) * sizeof(CHAR16));
  return joined;
}

// Walks a request or a configuration one variable's segment at a time. While a segment is
// handled *progress names it; after the last it names the terminator.
template <typename Handle>
EFI_STATUS ForEachSegment(const CHAR16* text, EFI_STRING* progress, Handle handle) {
  for (const CHAR16* segment = text; *segment != 0;) {
    *progress = const_cast<EFI_STRING>(segment);
    const CHAR16* end = ConfigSegmentEnd(segment);
    ConfigHeader header;
    if (!ParseConfigHeader(segment, &header)) return EFI_INVALID_PARAMETER;
    const VariableInfo* info = FindVariable(header.guid, header.name);
    if (info == nullptr) return EFI_NOT_FOUND;
    RETURN_IF_ERROR(handle(*info, segment, end));
    segment = *end == u'&' ? end + 1 : end;
  }
  *progress = const_cast<EFI_STRING>(text + ConfigStringLength(text));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING request, EFI_STRING* progress,
                                EFI_STRING* results) {
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *results = nullptr;
  if (request == nullptr) {
    *progress = nullptr;
    CHAR16* all = nullptr;
    for (UINTN i = 0; i < board_forms::kVariableCount; ++i) {
      if (!board_forms::kVariables[i].configAccess) continue;
      CHAR16* one = nullptr;
      if (EFI_ERROR(ExtractOne(board_forms::kVariables[i], nullptr, nullptr, &one))) continue;
      all = Join(all, one);
      if (all == nullptr) return EFI_OUT_OF_RESOURCES;
    }
    *results = all;
    return all != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  // The partial result is owned across the walk, so that every early answer releases it.
  PoolPtr<CHAR16> all;
  const auto extract = [&](const VariableInfo& info, const CHAR16* segment, const CHAR16* end) -> EFI_STATUS {
    CHAR16* one = nullptr;
    RETURN_IF_ERROR(ExtractOne(info, segment, end, &one));
    all.Reset(Join(all.Release(), one));
    return all ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  };
  RETURN_IF_ERROR(ForEachSegment(request, progress, extract));
  *results = all.Release();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING configuration,
                              EFI_STRING* progress) {
  if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  auto* routing = Routing();
  if (routing == nullptr) return EFI_NOT_READY;
  const auto route = [&](const VariableInfo& info, const CHAR16* segment, const CHAR16* end) -> EFI_STATUS {
    PoolPtr<CHAR16> one(CopyConfigSpan(segment, end));
    PoolPtr<UINT8> block;
    if (!one) return EFI_OUT_OF_RESOURCES;
    RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, info.size, reinterpret_cast<void**>(block.Out())));
    ReadValue(info, block.Get());
    UINTN size = info.size;
    EFI_STRING inner = nullptr;
    // A block outside the variable (the routing answers it as a block too small) or text that
    // is no configuration is the caller's mistake, which is how RouteConfig reports it.
    const EFI_STATUS converted = routing->ConfigToBlock(routing, one.Get(), block.Get(), &size, &inner);
    if (EFI_ERROR(converted)) return converted == EFI_OUT_OF_RESOURCES ? converted : EFI_INVALID_PARAMETER;
    return gRT->SetVariable(info.name, &info.guid, info.attributes, info.size, block.Get());
  };
  return ForEachSegment(configuration, progress, route);
}

const board_forms::QuestionInfo* FindQuestion(EFI_QUESTION_ID id) {
  for (UINTN i = 0; i < board_forms::kQuestionCount; ++i) {
    if (board_forms::kQuestions[i].id == id) return &board_forms::kQuestions[i];
  }
  return nullptr;
}

// A question's default, from the compiled defaults of its variable.
EFI_STATUS DefaultValue(EFI_QUESTION_ID id, bool manufacturing, EFI_IFR_TYPE_VALUE* value) {
  const auto* question = FindQuestion(id);
  if (question == nullptr || question->width > sizeof(value->u64)) return EFI_UNSUPPORTED;
  const VariableInfo& info = board_forms::kVariables[question->variable];
  const UINT8* defaults = manufacturing ? info.manufacturingDefaults : info.standardDefaults;
  memset(value, 0, sizeof(*value));
  memcpy(value->raw, defaults + question->offset, question->width);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION action, EFI_QUESTION_ID question,
                           UINT8, EFI_IFR_TYPE_VALUE* value, EFI_BROWSER_ACTION_REQUEST* request) {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  if (request != nullptr) *request = 0;
  switch (action) {
    case browser_action::kDefaultStandard:
    case browser_action::kDefaultManufacturing:
      return DefaultValue(question, action == browser_action::kDefaultManufacturing, value);
    case browser_action::kChanging:
    case browser_action::kChanged:
      if (question == board_forms::kQuestionSettingsProfile) {
        return action == browser_action::kChanging ? OpenProfileDialog() : EFI_SUCCESS;
      }
      if (action != browser_action::kChanged) {
        // The action is accepted here and done once, when it is reported as changed.
        return question == board_forms::kQuestionRestoreBootOrder ? EFI_SUCCESS : EFI_UNSUPPORTED;
      }
      if (question == board_forms::kQuestionRestoreBootOrder) {
        RETURN_IF_ERROR(RestoreBootOrder());
        DebugPrint("board: boot order restored\n");
        return RefreshDeleteChoices(gForms);
      }
      if (question == board_forms::kQuestionDelBootOptionOption) {
        return DeleteMarkedOption(LoadOptionKind::Boot, value->u16);
      }
      if (question == board_forms::kQuestionDelDriverOptionOption) {
        return DeleteMarkedOption(LoadOptionKind::Driver, value->u16);
      }
      return EFI_UNSUPPORTED;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_HII_CONFIG_ACCESS_PROTOCOL gConfigAccess = {ExtractConfig, RouteConfig, Callback};

bool SameVariable(const CHAR16* name, const EFI_GUID& guid, const UINT8* data, UINTN size) {
  PoolPtr<UINT8> stored;
  UINTN storedSize = 0;
  if (gRT->GetVariable(name, &guid, nullptr, &storedSize, nullptr) != EFI_BUFFER_TOO_SMALL || storedSize != size) {
    return false;
  }
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size, reinterpret_cast<void**>(stored.Out())))) return false;
  if (EFI_ERROR(gRT->GetVariable(name, &guid, nullptr, &storedSize, stored.Get()))) {
    return false;
  }
  return memcmp(stored.Get(), data, size) == 0;
}

}  // namespace

EFI_STATUS InstallBoardForms(EFI_HII_HANDLE* hiiHandle) {
  auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (database == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&driver, &EFI_DEVICE_PATH_PROTOCOL::kGuid, &gDevicePath,
                                                         &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &gConfigAccess,
                                                         nullptr));
  const auto* list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(board_forms::kPackageList);
  RETURN_IF_ERROR(database->NewPackageList(database, list, driver, hiiHandle));
  gForms = *hiiHandle;
  // The delete-option questions offer the options there are now.
  const EFI_STATUS choices = RefreshDeleteChoices(gForms);
  if (EFI_ERROR(choices)) DebugPrint("board: the delete-option choices could not be filled\n");
  return EFI_SUCCESS;
}

EFI_STATUS WriteFirstBootDefaults() {
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN i = 0; i < board_forms::kVariableCount; ++i) {
    const VariableInfo& info = board_forms::kVariables[i];
    // A store declared without non-volatile storage is setup's own record (its list counts),
    // which it writes at every start; only the board's settings get values of the board's.
    if ((info.attributes & EFI_VARIABLE_NON_VOLATILE) == 0) continue;
    UINTN size = 0;
    if (gRT->GetVariable(info.name, &info.guid, nullptr, &size, nullptr) != EFI_NOT_FOUND) {
      continue;
    }
    const EFI_STATUS status =
        gRT->SetVariable(info.name, &info.guid, info.attributes, info.size, info.standardDefaults);
    if (EFI_ERROR(status)) result = status;
  }
  struct Image {
    const CHAR16* name;
    const UINT8* data;
    UINTN size;
  };
  const Image images[] = {{kStdDefaultsName, board_forms::kStdDefaultsImage, board_forms::kStdDefaultsImageSize},
                          {kMfgDefaultsName, board_forms::kMfgDefaultsImage, board_forms::kMfgDefaultsImageSize}};
  for (const Image& image : images) {
    if (SameVariable(image.name, kDefaultsImageGuid, image.data, image.size)) continue;
    const EFI_STATUS status =
        gRT->SetVariable(image.name, &kDefaultsImageGuid, kDefaultsAttributes, image.size, image.data);
    if (EFI_ERROR(status)) result = status;
  }
  if (EFI_ERROR(result)) DebugPrint("board: a first-boot default could not be written\n");
  return result;
}
