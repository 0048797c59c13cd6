#include "toolkit/runtime/deferred_update.h"

#include <new>

CDeferredUpdateList* CDeferredUpdateList::Instance() {
  static CDeferredUpdateList* list = nullptr;
  if (list == nullptr) list = new (std::nothrow) CDeferredUpdateList();
  return list;
}

CDeferredUpdate::CDeferredUpdate() {
  CDeferredUpdateList* list = CDeferredUpdateList::Instance();
  next_ = list->head_;
  if (next_ != nullptr) next_->previous_ = this;
  list->head_ = this;
}

CDeferredUpdate::~CDeferredUpdate() {
  CDeferredUpdateList* list = CDeferredUpdateList::Instance();
  if (next_ != nullptr) next_->previous_ = previous_;
  if (previous_ != nullptr) previous_->next_ = next_;
  if (list->head_ == this) list->head_ = next_;
}

void CDeferredUpdate::Release() {
  if (--referenceCount_ <= 0) delete this;
}

void CDeferredUpdate::OnNodeEvent() {
  pending_ = true;
  CDeferredUpdateList::Instance()->MarkPending();
}

bool CDeferredUpdateList::Flush() {
  bool ran = false;
  // An update that marks others pending again causes another walk; a bounded number of walks
  // keeps two objects that keep marking each other from hanging the loop.
  for (int walk = 0; pending_ && walk < 64; ++walk) {
    pending_ = false;
    for (CDeferredUpdate* object = head_; object != nullptr;) {
      CDeferredUpdate* next = object->next_;
      if (object->pending_) {
        object->pending_ = false;
        // Held across the update, which may remove the node that owns the object.
        object->AddRef();
        object->Update();
        next = object->next_;
        object->Release();
        ran = true;
      }
      object = next;
    }
  }
  return ran;
}
