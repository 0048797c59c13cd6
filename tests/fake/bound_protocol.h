#pragma once
// A protocol structure followed by the fake that serves it. Protocol functions receive the
// structure as `self`; since it is the first member, `self` leads back to the fake, which
// lets several instances (two consoles, two volumes) coexist.

#include <type_traits>

template <typename Protocol, typename Owner>
struct BoundProtocol {
  Protocol protocol{};
  Owner* owner = nullptr;

  static Owner& From(const Protocol* self) { return *reinterpret_cast<const BoundProtocol*>(self)->owner; }
};
