#pragma once
// Work deferred to the main loop: a node listener that is only marked when the node reports
// a change, and recomputes once when the loop flushes the list. A burst of node changes in
// one pass costs one update.

#include "toolkit/tree/render_node.h"

class CDeferredUpdate : public CNodeListener {
 public:
  CDeferredUpdate();
  CDeferredUpdate(const CDeferredUpdate&) = delete;
  CDeferredUpdate& operator=(const CDeferredUpdate&) = delete;

  void AddRef() override { ++referenceCount_; }
  void Release() override;
  // Marks this object and the list pending.
  void OnNodeEvent() override;
  virtual void Update() {}

  bool IsPending() const { return pending_; }

 protected:
  ~CDeferredUpdate() override;

 private:
  friend class CDeferredUpdateList;
  bool pending_ = false;
  CDeferredUpdate* previous_ = nullptr;
  CDeferredUpdate* next_ = nullptr;
  INT32 referenceCount_ = 1;
};

class CDeferredUpdateList {
 public:
  static CDeferredUpdateList* Instance();

  // Runs the update of every pending object; answers whether any ran.
  bool Flush();
  void MarkPending() { pending_ = true; }
  CDeferredUpdate* Head() const { return head_; }

 private:
  friend class CDeferredUpdate;
  CDeferredUpdateList() = default;
  CDeferredUpdate* head_ = nullptr;
  bool pending_ = false;
};
