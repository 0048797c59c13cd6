#pragma once
// The class tags: a widget class marks its instances with its name, and others recognise it
// by the name's address (CComponent::IsTag), never by the text. One definition each, so
// every file sees the same address.

#include "platform/uefi/types.h"

namespace class_tag {
inline constexpr CHAR16 kPageContainer[] = u"CPageContainer";
inline constexpr CHAR16 kSetupPageContainer[] = u"CPexuSetupPageContainer";
inline constexpr CHAR16 kVerticalListContainer[] = u"CVerticalListContainer";
inline constexpr CHAR16 kHorizontalListContainer[] = u"CHorizontalListContainer";
inline constexpr CHAR16 kTreeNodeContainer[] = u"CTreeNodeContainer";
}  // namespace class_tag
