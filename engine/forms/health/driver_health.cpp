#include "engine/forms/health/driver_health.h"

#include <cstring>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_services.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/component_name.h"
#include "platform/uefi/form_browser.h"
#include "string_ids.h"

DRIVER_HEALTH_NODE* gDriverHealthList = nullptr;
EFI_HANDLE gDriverHealthHandle = nullptr;
EFI_DRIVER_HEALTH_PROTOCOL* gDriverHealth = nullptr;
const CHAR16* const gDriverHealthStatusTexts[6] = {u"Healthy", u"Repair Required",    u"Configuration Required",
                                                   u"Failed",  u"Reconnect Required", u"Reboot Required"};

namespace {

constexpr UINTN kDriverNameChars = 60;
constexpr UINTN kControllerNameChars = 50;
constexpr UINTN kLineChars = 128;
constexpr UINT32 kBootServiceAccess = 0x2;
constexpr UINT32 kPageNotTab = 0x01;
constexpr UINT32 kOkBox = 1;
constexpr UINT32 kYesNoBox = 2;
constexpr UINT32 kOpenedByDriverOrChild = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;

const CHAR16* StateText(UINT32 state) {
  return state < 6 ? gDriverHealthStatusTexts[state] : gDriverHealthStatusTexts[EfiDriverHealthStatusFailed];
}

// The index-th handle that carries driver health, with its protocol.
bool FindHealthDriver(UINT16 index, EFI_HANDLE* driver, EFI_DRIVER_HEALTH_PROTOCOL** health) {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &EFI_DRIVER_HEALTH_PROTOCOL::kGuid, nullptr, &count, handles.Out()))) {
    return false;
  }
  UINT16 seen = 0;
  for (UINTN i = 0; i < count; ++i) {
    auto* protocol = HandleProtocol<EFI_DRIVER_HEALTH_PROTOCOL>(handles.Get()[i]);
    if (protocol == nullptr) continue;
    if (seen++ == index) {
      *driver = handles.Get()[i];
      *health = protocol;
      return true;
    }
  }
  return false;
}

// The first language of a ';'-separated list, in a buffer of its own.
void FirstLanguage(const CHAR8* languages, CHAR8 (&first)[kLanguageCodeSize]) {
  memset(first, 0, sizeof(first));
  for (UINTN i = 0; languages != nullptr && languages[i] != 0 && languages[i] != ';' && i + 1 < sizeof(first); ++i) {
    first[i] = languages[i];
  }
}

void ComposeLine(CHAR16* line, const CHAR16* name, UINT32 state) {
  FormatStringN(line, kLineChars, u"%s     %s", name, StateText(state));
}

// Through the POST services' message box, which interactive setup replaces by its own.
void ShowBox(UINT16 messageId, const CHAR16* message, UINT32 boxType, UINT8* selection) {
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr) return;
  CHAR16* title = GetLocalizedString(EngineStringsHandle(), Str::DriverHealthTitle, nullptr);
  CHAR16* text = message == nullptr ? GetLocalizedString(EngineStringsHandle(), messageId, nullptr) : nullptr;
  UINT8 ignored = 0;
  if (text != nullptr || message != nullptr) {
    IgnoreStatus(services->ShowMessageBox(title, message != nullptr ? message : text, boxType,
                                          selection != nullptr ? selection : &ignored));
  }
  IgnoreStatus(FreePoolAndClear(&text));
  IgnoreStatus(FreePoolAndClear(&title));
}

bool AskYes(UINT16 questionId) {
  UINT8 selection = 1;
  ShowBox(questionId, nullptr, kYesNoBox, &selection);
  return selection == 0;
}

// The node's state again, showing its messages; the form handle when it gives one.
EFI_STATUS QueryNode(const DRIVER_HEALTH_NODE& node, EFI_HII_HANDLE* form, EFI_DRIVER_HEALTH_STATUS* state) {
  EFI_DRIVER_HEALTH_HII_MESSAGE* messages = nullptr;
  EFI_HII_HANDLE formHandle = nullptr;
  EFI_DRIVER_HEALTH_STATUS status = EfiDriverHealthStatusHealthy;
  RETURN_IF_ERROR(
      gDriverHealth->GetHealthStatus(gDriverHealth, node.Controller, node.Child, &status, &messages, &formHandle));
  if (messages != nullptr) {
    ShowDriverHealthMessages(messages);
    IgnoreStatus(FreePoolAndClear(&messages));
  }
  if (form != nullptr) *form = formHandle;
  if (state != nullptr) *state = status;
  return EFI_SUCCESS;
}

// The control now leads to the first page of the driver's form, as a submenu.
void LinkConfigurationForm(CONTROL_RECORD* control, EFI_HII_HANDLE form) {
  const UINT32 pages = PageCount();
  for (UINT32 i = 0; i < pages; ++i) {
    PAGE_RECORD* page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page == nullptr) continue;
    if (page->Handle != reinterpret_cast<UINTN>(form)) continue;
    control->DestinationPage = static_cast<UINT16>(i);
    page->Flags &= ~kPageNotTab;
    page->ParentPage = control->PageNumber;
    return;
  }
}

void Configure(CONTROL_RECORD* control, const DRIVER_HEALTH_NODE& node, bool alreadyQueried, EFI_HII_HANDLE form) {
  if (!alreadyQueried && EFI_ERROR(QueryNode(node, &form, nullptr))) return;
  if (form != nullptr && control != nullptr) LinkConfigurationForm(control, form);
}

// The variable list's slot of "DrvHealthCtrlCnt", when the forms declare it.
bool FindCountSlot(UINT32* slot) {
  const UINT32 count = VariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD* variable = GetVariableRecord(i);
    if (variable == nullptr || !(variable->Guid == kDriverHealthCountGuid)) continue;
    if (CompareStringN(variable->Name, kDriverHealthCountName, StringLength(kDriverHealthCountName) + 1) == 0) {
      *slot = i;
      return true;
    }
  }
  return false;
}

// A walk over the handles that a handle's protocols were opened by or for, each handle at
// most once: a cycle of opens must not walk for ever.
class OpenWalk {
 public:
  ~OpenWalk() { IgnoreStatus(FreePoolAndClear(&handles_)); }
  bool Push(EFI_HANDLE handle) {
    for (UINTN i = 0; i < count_; ++i) {
      if (handles_[i] == handle) return true;
    }
    if (count_ == capacity_) {
      const UINTN grown = capacity_ == 0 ? 16 : capacity_ * 2;
      auto* larger = static_cast<EFI_HANDLE*>(
          ResizePoolBuffer(handles_, capacity_ * sizeof(EFI_HANDLE), grown * sizeof(EFI_HANDLE)));
      if (larger == nullptr) return false;
      handles_ = larger;
      capacity_ = grown;
    }
    handles_[count_++] = handle;
    return true;
  }
  bool Next(EFI_HANDLE* handle) {
    if (next_ >= count_) return false;
    *handle = handles_[next_++];
    return true;
  }

 private:
  EFI_HANDLE* handles_ = nullptr;
  UINTN count_ = 0;
  UINTN capacity_ = 0;
  UINTN next_ = 0;
};

// Calls visit(agent, controller) for every BY_DRIVER or BY_CHILD_CONTROLLER open of every
// protocol on the handle; stops early when visit answers true.
template <typename Visit>
bool ForEachDriverOpen(EFI_HANDLE handle, Visit visit) {
  EFI_GUID** protocols = nullptr;
  UINTN protocolCount = 0;
  if (EFI_ERROR(gBS->ProtocolsPerHandle(handle, &protocols, &protocolCount))) return false;
  bool stopped = false;
  for (UINTN p = 0; p < protocolCount && !stopped; ++p) {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY* opens = nullptr;
    UINTN openCount = 0;
    if (EFI_ERROR(gBS->OpenProtocolInformation(handle, protocols[p], &opens, &openCount))) continue;
    for (UINTN o = 0; o < openCount && !stopped; ++o) {
      if ((opens[o].Attributes & kOpenedByDriverOrChild) == 0) continue;
      stopped = visit(opens[o].AgentHandle, opens[o].ControllerHandle);
    }
    IgnoreStatus(FreePoolAndClear(&opens));
  }
  IgnoreStatus(FreePoolAndClear(&protocols));
  return stopped;
}

// The health driver that manages the controller: one that opened the controller's protocols
// (as a driver binds its controllers), or whose own protocols the controller's side opened.
bool FindHealthDriverHandle(EFI_HANDLE controller, EFI_HANDLE* driver) {
  PoolPtr<EFI_HANDLE> drivers;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &EFI_DRIVER_HEALTH_PROTOCOL::kGuid, nullptr, &count, drivers.Out()))) {
    return false;
  }
  for (UINTN i = 0; i < count; ++i) {
    const bool found = IsControllerManagedBy(controller, drivers.Get()[i]) ||
                       ForEachDriverOpen(drivers.Get()[i], [&](EFI_HANDLE agent, EFI_HANDLE opened) {
                         return agent == controller || opened == controller || IsControllerManagedBy(agent, controller);
                       });
    if (found) {
      *driver = drivers.Get()[i];
      return true;
    }
  }
  return false;
}

}  // namespace

CHAR16* GetDriverHealthDriverText(UINT16 index) {
  EFI_HANDLE driver = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL* health = nullptr;
  if (!FindHealthDriver(index, &driver, &health)) return nullptr;
  EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
  const EFI_STATUS query = health->GetHealthStatus(health, nullptr, nullptr, &state, nullptr, nullptr);

  CHAR16 name[kDriverNameChars + 1] = {};
  CHAR16* driverName = nullptr;
  auto* names = HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(driver);
  if (names != nullptr) {
    CHAR8 language[kLanguageCodeSize];
    FirstLanguage(names->SupportedLanguages, language);
    if (EFI_ERROR(names->GetDriverName(names, language, &driverName))) driverName = nullptr;
  }
  if (driverName != nullptr) {
    FormatStringN(name, kDriverNameChars + 1, u"%s", driverName);
  } else if (auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(driver); path != nullptr) {
    CHAR16* text = DevicePathToOptionText(path);
    if (text != nullptr) FormatStringN(name, kDriverNameChars + 1, u"%s", text);
    IgnoreStatus(FreePoolAndClear(&text));
  }
  if (name[0] == 0) {
    FormatStringN(name, kDriverNameChars + 1, u"Driver At Handle %x",
                  static_cast<UINT64>(reinterpret_cast<UINTN>(driver)));
  }
  if (EFI_ERROR(query)) return DuplicateString(name);
  CHAR16 line[kLineChars] = {};
  ComposeLine(line, name, state);
  return DuplicateString(line);
}

DRIVER_HEALTH_NODE* AddDriverHealthNode(EFI_HANDLE controller, EFI_HANDLE child, UINT32 state) {
  auto* node = static_cast<DRIVER_HEALTH_NODE*>(PoolAllocZero(sizeof(DRIVER_HEALTH_NODE)));
  if (node == nullptr) return nullptr;
  *node = {controller, child, state, nullptr};
  DRIVER_HEALTH_NODE** tail = &gDriverHealthList;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = node;
  return node;
}

void FreeDriverHealthList() {
  while (gDriverHealthList != nullptr) {
    DRIVER_HEALTH_NODE* next = gDriverHealthList->Next;
    IgnoreStatus(FreePoolAndClear(&gDriverHealthList));
    gDriverHealthList = next;
  }
}

UINT16 EnumerateDriverHealthControllers(UINT16 index) {
  EFI_HANDLE driver = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL* health = nullptr;
  if (!FindHealthDriver(index, &driver, &health)) return 0;
  gDriverHealthHandle = driver;
  gDriverHealth = health;
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, handles.Out()))) return 0;
  UINT16 added = 0;
  for (UINTN c = 0; c < count; ++c) {
    const EFI_HANDLE controller = handles.Get()[c];
    EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
    if (!EFI_ERROR(health->GetHealthStatus(health, controller, nullptr, &state, nullptr, nullptr)) &&
        AddDriverHealthNode(controller, nullptr, state) != nullptr) {
      ++added;
    }
    for (UINTN h = 0; h < count; ++h) {
      if (!EFI_ERROR(health->GetHealthStatus(health, controller, handles.Get()[h], &state, nullptr, nullptr)) &&
          AddDriverHealthNode(controller, handles.Get()[h], state) != nullptr) {
        ++added;
      }
    }
  }
  return added;
}

CHAR16* GetDriverHealthControllerText(DRIVER_HEALTH_NODE* node) {
  if (node == nullptr || gDriverHealth == nullptr) return nullptr;
  EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
  if (EFI_ERROR(
          gDriverHealth->GetHealthStatus(gDriverHealth, node->Controller, node->Child, &state, nullptr, nullptr))) {
    return nullptr;
  }
  node->State = state;
  CHAR16 name[kControllerNameChars + 1] = {};
  CHAR16* controllerName = nullptr;
  auto* names = HandleProtocol<EFI_COMPONENT_NAME2_PROTOCOL>(gDriverHealthHandle);
  if (names != nullptr) {
    CHAR8 language[kLanguageCodeSize];
    FirstLanguage(names->SupportedLanguages, language);
    if (EFI_ERROR(names->GetControllerName(names, node->Controller, node->Child, language, &controllerName))) {
      controllerName = nullptr;
    }
  }
  if (controllerName != nullptr) {
    FormatStringN(name, kControllerNameChars + 1, u"%s", controllerName);
  } else {
    FormatStringN(name, kControllerNameChars + 1, u"Controller %x Child %x",
                  static_cast<UINT64>(reinterpret_cast<UINTN>(node->Controller)),
                  static_cast<UINT64>(reinterpret_cast<UINTN>(node->Child)));
  }
  CHAR16 line[kLineChars] = {};
  ComposeLine(line, name, state);
  return DuplicateString(line);
}

EFI_STATUS RebuildDriverHealthList(UINT16 driverIndex) {
  FreeDriverHealthList();
  UINT64 count = EnumerateDriverHealthControllers(driverIndex);
  const EFI_STATUS status =
      gRT->SetVariable(kDriverHealthCountName, &kDriverHealthCountGuid, kBootServiceAccess, sizeof(count), &count);
  // The pages count the rows from the value cache, not from the variable.
  UINT32 slot = 0;
  if (FindCountSlot(&slot)) ReloadVariable(slot);
  return status;
}

void ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE* messages) {
  if (messages == nullptr) return;
  CHAR16* text = nullptr;
  UINTN length = 0;
  for (UINTN i = 0; i < kMaxHealthMessages && messages[i].HiiHandle != nullptr; ++i) {
    CHAR16* line = GetLocalizedString(messages[i].HiiHandle, messages[i].StringId, nullptr);
    if (line == nullptr) continue;
    const UINTN lineLength = StringLength(line);
    auto* longer = static_cast<CHAR16*>(
        ResizePoolBuffer(text, (length + 1) * sizeof(CHAR16), (length + lineLength + 2) * sizeof(CHAR16)));
    if (longer != nullptr) {
      text = longer;
      memcpy(text + length, line, lineLength * sizeof(CHAR16));
      length += lineLength;
      text[length++] = u'\n';
      text[length] = 0;
    }
    IgnoreStatus(FreePoolAndClear(&line));
  }
  if (text != nullptr && text[0] != 0) ShowBox(0, text, kOkBox, nullptr);
  IgnoreStatus(FreePoolAndClear(&text));
}

void RunDriverHealthAction(CONTROL_RECORD* control, UINT16 nodeIndex) {
  DRIVER_HEALTH_NODE* node = gDriverHealthList;
  for (UINT16 i = 0; i < nodeIndex && node != nullptr; ++i) node = node->Next;
  if (node == nullptr || gDriverHealth == nullptr || LocateProtocol<POST_SERVICES_PROTOCOL>() == nullptr) return;
  switch (node->State) {
    case EfiDriverHealthStatusHealthy:
    case EfiDriverHealthStatusFailed:
      IgnoreStatus(QueryNode(*node, nullptr, nullptr));
      return;
    case EfiDriverHealthStatusRepairRequired: {
      if (EFI_ERROR(gDriverHealth->Repair(gDriverHealth, node->Controller, node->Child, nullptr))) return;
      EFI_HII_HANDLE form = nullptr;
      EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
      if (EFI_ERROR(QueryNode(*node, &form, &state))) return;
      node->State = state;
      if (state == EfiDriverHealthStatusConfigurationRequired) Configure(control, *node, true, form);
      return;
    }
    case EfiDriverHealthStatusConfigurationRequired:
      Configure(control, *node, false, nullptr);
      return;
    case EfiDriverHealthStatusReconnectRequired:
      if (!AskYes(Str::ProceedReconnectController)) return;
      IgnoreStatus(gBS->DisconnectController(node->Controller, nullptr, nullptr));
      IgnoreStatus(gBS->ConnectController(node->Controller, nullptr, nullptr, TRUE));
      return;
    case EfiDriverHealthStatusRebootRequired:
      if (!AskYes(Str::ProceedSystemReboot)) return;
      for (DRIVER_HEALTH_NODE* n = gDriverHealthList; n != nullptr; n = n->Next) {
        if (n->State == EfiDriverHealthStatusRepairRequired) {
          IgnoreStatus(gDriverHealth->Repair(gDriverHealth, n->Controller, n->Child, nullptr));
        }
      }
      FreeDriverHealthList();
      gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      return;
    default:
      return;
  }
}

BOOLEAN IsControllerManagedBy(EFI_HANDLE handle, EFI_HANDLE target) {
  OpenWalk walk;
  if (!walk.Push(handle)) return FALSE;
  EFI_HANDLE current = nullptr;
  while (walk.Next(&current)) {
    const bool found = ForEachDriverOpen(current, [&](EFI_HANDLE agent, EFI_HANDLE controller) {
      if (agent == target || controller == target) return true;
      // The question is asked again for the agent; a handle already asked is skipped.
      (void)walk.Push(agent);
      return false;
    });
    if (found) return TRUE;
  }
  return FALSE;
}

BOOLEAN FindHealthDriverOfController(EFI_HANDLE controller) {
  EFI_HANDLE driver = nullptr;
  return FindHealthDriverHandle(controller, &driver) ? TRUE : FALSE;
}

EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  auto* remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL*>(devicePath);
  EFI_HANDLE device = nullptr;
  RETURN_IF_ERROR(gBS->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL::kGuid, &remaining, &device));
  EFI_HANDLE driver = nullptr;
  if (!FindHealthDriverHandle(device, &driver)) return EFI_UNSUPPORTED;
  // Driver health lives on the driver's handle, not on the devices it manages.
  EFI_DRIVER_HEALTH_PROTOCOL* health = nullptr;
  RETURN_IF_ERROR(gBS->HandleProtocol(driver, &EFI_DRIVER_HEALTH_PROTOCOL::kGuid, reinterpret_cast<void**>(&health)));
  EFI_DRIVER_HEALTH_STATUS state = EfiDriverHealthStatusHealthy;
  RETURN_IF_ERROR(health->GetHealthStatus(health, device, nullptr, &state, nullptr, nullptr));
  void* browser = nullptr;
  RETURN_IF_ERROR(gBS->LocateProtocol(&EFI_FORM_BROWSER2_PROTOCOL::kGuid, nullptr, &browser));
  if (state == EfiDriverHealthStatusRepairRequired && EFI_ERROR(health->Repair(health, device, nullptr, nullptr))) {
    return EFI_UNSUPPORTED;
  }
  if (EFI_ERROR(health->GetHealthStatus(health, device, nullptr, &state, nullptr, nullptr))) return EFI_UNSUPPORTED;
  return state == EfiDriverHealthStatusHealthy ? EFI_SUCCESS : EFI_UNSUPPORTED;
}
