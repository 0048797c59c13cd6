#pragma once
// Counts 100-millisecond ticks and calls nodes and objects back after a number of them: page
// refresh, clocks, blinking. Node timers are named by their slot (0 to 63), callback timers by
// 0x80000000 plus their slot.

#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"

class CTimerCallback {
 public:
  virtual void OnTimerTick() = 0;

 protected:
  ~CTimerCallback() = default;
};

class CTimerService : public CPeriodicTimer {
 public:
  static constexpr int kSlots = 64;
  static constexpr UINT32 kTickMs = 100;
  static constexpr UINT32 kCallbackBit = 0x80000000;

  static CTimerService* Instance();

  void Tick() override;
  INT32 AddCallbackTimer(CTimerCallback* object, INT32 periodTicks);
  INT32 AddNodeTimer(CRenderNode* node, INT32 periodTicks, INT32 id);
  // Points a node timer at another node (the page refresh timer follows the shown page).
  void MoveNodeTimer(INT32 slot, CRenderNode* node);
  // Ids that name no slot are ignored.
  void RemoveTimer(INT32 id);
  bool InUse(INT32 id) const;

 private:
  CTimerService() = default;

  struct NodeTimer {
    bool inUse;
    NodeRef node;
    INT32 period;
    INT32 countdown;
    INT32 id;
  };
  struct CallbackTimer {
    bool inUse;
    CTimerCallback* object;
    INT32 period;
    INT32 countdown;
  };
  NodeTimer nodes_[kSlots] = {};
  CallbackTimer callbacks_[kSlots] = {};
  int slot_ = -1;
};
