// Rectangle regions and the Win32 RECT functions.
#include "minwin/rect_region.h"

#include <algorithm>

namespace qor::minwin {

void RectRegion::SetRect(const RECT& rect) {
  rects_.clear();
  // Empty rectangles are kept out here because GetBounds relies on every entry being non-empty.
  if (!IsEmptyRect(rect)) rects_.push_back(rect);
}

void RectRegion::SubtractRect(const RECT& cut) {
  if (IsEmptyRect(cut) || rects_.empty()) return;
  scratch_.clear();
  for (const RECT& r : rects_) {
    const LONG top = std::max(r.top, cut.top);
    const LONG bottom = std::min(r.bottom, cut.bottom);
    const LONG left = std::max(r.left, cut.left);
    const LONG right = std::min(r.right, cut.right);
    // Edges that merely touch give left == right or top == bottom: no shared pixel, so the entry
    // stays whole.
    if (left >= right || top >= bottom) {
      scratch_.push_back(r);
      continue;
    }
    // Full-width bands above and below the cut, the side pieces only over the cut's rows: the pieces
    // are disjoint and each is non-empty by its condition.
    if (r.top < cut.top) scratch_.push_back({r.left, r.top, r.right, top});
    // Cutting {3, 4, 6, 8} from {0, 0, 10, 10} leaves {0, 0, 10, 4}, {0, 4, 3, 8}, {6, 4, 10, 8}
    // and {0, 8, 10, 10}: 88 of 100 pixels, the cut's 12 gone.
    if (r.left < cut.left) scratch_.push_back({r.left, top, left, bottom});
    if (cut.right < r.right) scratch_.push_back({right, top, r.right, bottom});
    if (cut.bottom < r.bottom) scratch_.push_back({r.left, bottom, r.right, r.bottom});
  }
  // The old list becomes the next cut's scratch, so both buffers stay in use.
  rects_.swap(scratch_);
}

void RectRegion::IntersectRect(const RECT& clip) {
  size_t kept = 0;
  for (const RECT& r : rects_) {
    const RECT piece{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
                     std::min(r.bottom, clip.bottom)};
    // Compacts in place: kept never passes the entry being read, and piece is complete before
    // anything is overwritten.
    if (!IsEmptyRect(piece)) rects_[kept++] = piece;
  }
  rects_.resize(kept);
}

RECT RectRegion::GetBounds() const {
  RECT box{0, 0, 0, 0};
  for (const RECT& r : rects_) {
    // An empty box means no entry was taken yet. Merging the first one with {0, 0, 0, 0} would
    // stretch {5, 5, 8, 8} to {0, 0, 8, 8}.
    if (IsEmptyRect(box)) {
      box = r;
    } else {
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
             std::max(box.bottom, r.bottom)};
    }
  }
  return box;
}

void RectRegion::Release() {
  rects_ = {};
  scratch_ = {};
}

BOOL SetRect(RECT* rect, INT left, INT top, INT right, INT bottom) {
  // Edges are stored unsorted; a right below left simply makes the rectangle empty.
  if (rect == nullptr) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (dst == nullptr || src == nullptr) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local before dst is written, so dst may be a or b.
  const RECT overlap{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                     std::min(a->bottom, b->bottom)};
  if (IsEmptyRect(overlap)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = overlap;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Copied first: dst may be a or b.
  const RECT ra = *a;
  const RECT rb = *b;
  // An empty rectangle is skipped so that its coordinates cannot stretch the box. When both are
  // empty, dst takes b's coordinates unchanged and the answer is 0.
  if (IsEmptyRect(ra)) {
    *dst = rb;
  } else if (IsEmptyRect(rb)) {
    *dst = ra;
  } else {
    *dst = {std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
            std::max(ra.bottom, rb.bottom)};
  }
  return IsEmptyRect(*dst) ? FALSE : TRUE;
}

BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || IsEmptyRect(*rect) ? TRUE : FALSE; }

BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  // {0, 0, 10, 10} holds (9, 9) but not (10, 9), so adjoining rectangles never share a point.
  return rect->left <= point.x && point.x < rect->right && rect->top <= point.y && point.y < rect->bottom ? TRUE
                                                                                                           : FALSE;
}

}  // namespace qor::minwin
