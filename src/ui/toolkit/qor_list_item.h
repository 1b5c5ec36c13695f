// The entries of the picture lists (QorListItem): an id, a caption, a normal and a selected picture, layout
// and caption geometry and colours; the entry that shows a game object (ObjectListItem) and the entry of
// the message index that stands for a notice (MessageListItem). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/object_key.h"
#include "core/objects/ui_notice.h"
#include "minwin/win32_types.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::ui {

// Item flags.
inline constexpr uint32_t kItemSelected = 0x1;
inline constexpr uint32_t kItemHighlighted = 0x2;
inline constexpr uint32_t kItemDisabled = 0x4;

class QorListItem : public LinkNode {
 public:
  explicit QorListItem(int32_t item_id);
  ~QorListItem() override;
  QorListItem(const QorListItem&) = delete;
  QorListItem& operator=(const QorListItem&) = delete;

  // Copies ids, name, geometry, flags, sort key, colours and caption rectangle; duplicates both pictures.
  void ConstructCopy(const QorListItem& other);
  virtual bool IsVisible() const { return true; }

  // The selected picture for a selected item that is not disabled, else the normal one.
  DibBitmap* CurrentBitmap() const;
  // Loads only an id that differs from the stored one.
  void SetBitmapIds(uint16_t normal_id, uint16_t selected_id, minwin::HMODULE module);
  // A null argument keeps the picture there is.
  void SetBitmaps(std::unique_ptr<DibBitmap> normal, std::unique_ptr<DibBitmap> selected);

  int32_t item_id = 0;
  uint16_t normal_bitmap_id = 0;
  uint16_t selected_bitmap_id = 0;
  std::string name;
  int32_t layout_x = 0;
  int32_t layout_y = 0;
  int32_t caption_offset_x = 0;
  int32_t caption_offset_y = 0;
  int32_t font_slot = 0;
  uint32_t flags = 0;
  minwin::RECT caption_rect{};
  int32_t caption_format = 0;
  int32_t sort_key = 0;
  int32_t own_colours = 0;
  uint32_t selected_colour = 0xFFFFFF;
  uint32_t normal_colour = 0xFFFFFF;
  uint32_t highlighted_colour = 0xFFFFFF;

  DibBitmap* NormalBitmap() const { return normal_.get(); }
  DibBitmap* SelectedBitmap() const { return selected_.get(); }

 private:
  std::unique_ptr<DibBitmap> normal_;
  std::unique_ptr<DibBitmap> selected_;
};

class ObjectListItem : public QorListItem {
 public:
  ObjectListItem(int32_t item_id, ObjectKey key);
  // The item id is the key's instance number.
  static std::unique_ptr<ObjectListItem> ConstructFromKey(ObjectKey key);
  bool IsVisible() const override { return visible != 0; }

  ObjectKey key;
  int32_t visible = 1;
};

// The notice is not owned. A notice carries no id or title of its own here, so whoever lists it (the
// message index, which knows its notices) passes them.
class MessageListItem : public QorListItem {
 public:
  MessageListItem(UiNotice* notice, int32_t notice_id, std::string title);
  bool IsVisible() const override { return visible != 0; }

  UiNotice* notice = nullptr;
  int32_t visible = 1;
};

}  // namespace qor::ui
