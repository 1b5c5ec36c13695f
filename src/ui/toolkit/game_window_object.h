// The full-screen or large-panel window of the game (GameWindowObject): a child window that paints one
// background the screen composes itself, optionally over a base picture, and passes palette changes on to
// all its children; and the sorted hot-spot rectangles such screens use for clickable areas. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/base_node.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

class GameWindowObject : public QorWindow {
 public:
  // Takes the background (null for none); the style gets WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
  GameWindowObject(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                   std::unique_ptr<DibBitmap> background, uint32_t extra_style);
  ~GameWindowObject() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  virtual void PaintBackgroundRect(HDC dc, const RECT& rect);
  virtual void PaintBackground(HDC dc);
  // The galaxy screen's own loop calls it after dispatching what was pending.
  virtual void OnIdle();
  virtual void ReservedHook();
  virtual int32_t ReservedQuery();
  virtual void Paint(HDC dc);

  DibBitmap* Background() const { return background_.get(); }
  DibBitmap* BaseBitmap() const { return base_.get(); }
  void SetBaseBitmap(std::unique_ptr<DibBitmap> base) { base_ = std::move(base); }
  // Makes (or keeps) a client-sized background and composes the bitmap onto it, over the base picture from
  // the source point when there is one; a null bitmap removes the background. The bitmap is consumed.
  void ComposeBackground(std::unique_ptr<DibBitmap> bitmap, int32_t source_x, int32_t source_y);
  // The same, first remaking a background whose size no longer matches the client area.
  void ComposeBackgroundFitted(std::unique_ptr<DibBitmap> bitmap, int32_t source_x, int32_t source_y);
  bool DrawStringIntoBackground(uint32_t string_id, RECT rect, int32_t font_slot, uint32_t colour, uint32_t format);

 private:
  LRESULT RealizeOwnPalette();

  std::unique_ptr<DibBitmap> background_;
  std::unique_ptr<DibBitmap> base_;
};

// A rectangle (edges included) with an index.
class RectNode : public AvlNode {
 public:
  RectNode() = default;
  RectNode(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  ~RectNode() override = default;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class IndexedRectNode : public RectNode {
 public:
  IndexedRectNode(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t index)
      : RectNode(left, top, right, bottom), index(index) {}
  ~IndexedRectNode() override = default;
  int32_t index = 0;
};

// Kept sorted by left, then right, then top, then bottom; equal rectangles in the order inserted.
class HotSpotList {
 public:
  void Insert(std::unique_ptr<IndexedRectNode> node);
  // The first rectangle in list order that holds the point; null when none.
  const IndexedRectNode* HitTest(int32_t x, int32_t y) const;
  size_t Size() const { return nodes_.size(); }
  const IndexedRectNode& At(size_t index) const { return *nodes_[index]; }

 private:
  std::vector<std::unique_ptr<IndexedRectNode>> nodes_;
};

}  // namespace qor::ui
