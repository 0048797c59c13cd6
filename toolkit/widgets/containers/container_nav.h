#pragma once
// Focus moves that the containers share: walking the siblings of the child through which the
// focus came, and linking that child when the focus arrives from below.

class CControl;
class CElement;
class CRenderNode;

// Searches the siblings after (forward) or before the linked child of `list` for a focusable
// node, continuing from the other end when `wrap` is set; `*wrapped` tells whether it did.
// Each child is visited at most once, and a search that comes back to the linked child answers
// none. Without a linked child (none yet, or it has gone) the search starts at the near end.
CRenderNode* FindSiblingFocusable(CRenderNode* list, CRenderNode* linked, bool forward, bool wrap,
                                  bool* wrapped = nullptr);

// The focus arrived from a descendant: the container links the child it came through, takes
// its place as the focused widget on the way up, passes the event on and, when asked,
// highlights the end of its linked chain.
void LinkFocusedChild(CControl& container, bool highlight);

// True when `node` lies somewhere below `ancestor`.
bool IsInside(const CRenderNode* ancestor, const CRenderNode* node);

// The frame follows the node less twice the frame inset, and the inner node follows the frame.
void FollowFrameWidth(CElement& element, CRenderNode* inner);
void FollowFrameHeight(CElement& element, CRenderNode* inner);

// The first or last visible child.
CRenderNode* FirstVisibleChild(const CRenderNode* node);
CRenderNode* LastVisibleChild(const CRenderNode* node);
