#include "toolkit/runtime/timer_service.h"

#include <new>

CTimerService* CTimerService::Instance() {
  static CTimerService* service = nullptr;
  if (service == nullptr) {
    service = new (std::nothrow) CTimerService();
    if (service != nullptr) service->slot_ = CUISystem::Instance()->AddPeriodicTimer(service, kTickMs);
  }
  return service;
}

void CTimerService::Tick() {
  for (NodeTimer& timer : nodes_) {
    if (!timer.inUse) continue;
    // A node that died takes its timer with it.
    if (!timer.node) {
      timer.inUse = false;
      continue;
    }
    if (timer.period <= 0 || --timer.countdown > 0) continue;
    timer.countdown = timer.period;
    CRenderNode* node = timer.node.Get();
    NodeHold hold(node);
    node->DeliverTimer(timer.id);
  }
  for (CallbackTimer& timer : callbacks_) {
    if (!timer.inUse || timer.period <= 0 || --timer.countdown > 0) continue;
    timer.countdown = timer.period;
    timer.object->OnTimerTick();
  }
}

INT32 CTimerService::AddCallbackTimer(CTimerCallback* object, INT32 periodTicks) {
  for (int i = 0; i < kSlots; ++i) {
    if (callbacks_[i].inUse) continue;
    callbacks_[i] = {true, object, periodTicks, periodTicks};
    return static_cast<INT32>(kCallbackBit | static_cast<UINT32>(i));
  }
  return -1;
}

INT32 CTimerService::AddNodeTimer(CRenderNode* node, INT32 periodTicks, INT32 id) {
  for (int i = 0; i < kSlots; ++i) {
    if (nodes_[i].inUse) continue;
    nodes_[i].inUse = true;
    nodes_[i].node = node;
    nodes_[i].period = periodTicks;
    nodes_[i].countdown = periodTicks;
    nodes_[i].id = id;
    return i;
  }
  return -1;
}

void CTimerService::MoveNodeTimer(INT32 slot, CRenderNode* node) {
  if (slot < 0 || slot >= kSlots || !nodes_[slot].inUse) return;
  nodes_[slot].node = node;
}

void CTimerService::RemoveTimer(INT32 id) {
  const auto bits = static_cast<UINT32>(id);
  const UINT32 index = bits & ~kCallbackBit;
  if (index >= kSlots) return;
  if ((bits & kCallbackBit) != 0) {
    callbacks_[index].inUse = false;
  } else {
    nodes_[index].inUse = false;
    nodes_[index].node = nullptr;
  }
}

bool CTimerService::InUse(INT32 id) const {
  const auto bits = static_cast<UINT32>(id);
  const UINT32 index = bits & ~kCallbackBit;
  if (index >= kSlots) return false;
  return (bits & kCallbackBit) != 0 ? callbacks_[index].inUse : nodes_[index].inUse && nodes_[index].node;
}
