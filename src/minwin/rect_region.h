// Areas as lists of disjoint rectangles, for clipping and exposure, and the Win32 RECT functions.
#pragma once

#include <span>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::minwin {

// A rectangle is empty when right <= left or bottom <= top (right and bottom edges excluded).
constexpr bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The part of a window that is really on screen: a few non-empty, pairwise disjoint rectangles in no
// particular order. Regions stay tiny (a window cut by a few overlapping ones), so the operations are
// linear; a region is reused by resetting it with SetRect, which keeps its storage.
class RectRegion {
 public:
  // The rectangle becomes the only entry; an empty rectangle leaves the region empty.
  void SetRect(const RECT& rect);
  // Removes the rectangle's area from every entry, splitting an overlapped entry into at most four bands.
  void SubtractRect(const RECT& rect);
  // Clips every entry to the rectangle, dropping those that become empty; the survivors keep their order.
  void IntersectRect(const RECT& rect);
  // The smallest rectangle holding every entry; {0, 0, 0, 0} for an empty region.
  RECT GetBounds() const;
  // Empties the region and frees its storage.
  void Release();

  bool empty() const { return rects_.empty(); }
  int count() const { return static_cast<int>(rects_.size()); }
  std::span<const RECT> rects() const { return rects_; }

 private:
  std::vector<RECT> rects_;
  std::vector<RECT> scratch_;  // the subtraction's result, kept so repeated cuts do not allocate
};

// The Win32 RECT functions. Each answers 1 unless said otherwise; a null pointer answers 0 and writes nothing.
BOOL SetRect(RECT* rect, INT left, INT top, INT right, INT bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dst, const RECT* src);
// dst = the overlap; when there is none, dst = {0, 0, 0, 0} and the answer is 0.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// dst = the bounding rectangle of the non-empty ones of a and b; answers whether dst is not empty.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// 1 when empty (a null rectangle counts as empty).
BOOL IsRectEmpty(const RECT* rect);
// 1 when left <= x < right and top <= y < bottom.
BOOL PtInRect(const RECT* rect, POINT point);

}  // namespace qor::minwin
