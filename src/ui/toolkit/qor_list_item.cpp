/*
 * Fills and copies the entries shown by picture lists. An item owns its two pictures, which arrive
 * by resource id or as finished bitmaps, and its flags choose between them at drawing time.
 * ConstructCopy gives the copy pictures of its own, so either item can be deleted first.
 */
#include "ui/toolkit/qor_list_item.h"

#include <cstring>
#include <utility>

namespace qor::ui {

namespace {

// A blank bitmap like the picture with its pixels copied; null for none.
std::unique_ptr<DibBitmap> Duplicate(const DibBitmap* picture) {
  if (picture == nullptr) return nullptr;
  auto copy = DibBitmap::ConstructBlankLike(picture->Width(), picture->Height(), picture);
  if (copy->IsLoaded()) {
    // The byte count comes from the source, so the blank must share its stride and height; the key
    // is taken afterwards because it depends on the copied pixels.
    std::memcpy(copy->Pixels(), picture->Pixels(), static_cast<size_t>(picture->RowStride()) * picture->AbsHeight());
    copy->TakeKeyFromFirstPixel();
  }
  return copy;
}

}  // namespace

QorListItem::QorListItem(int32_t item_id) : item_id(item_id) {}

QorListItem::~QorListItem() = default;

// Fields added by derived items, such as key, visible or notice, are not carried over.
void QorListItem::ConstructCopy(const QorListItem& other) {
  item_id = other.item_id;
  normal_bitmap_id = other.normal_bitmap_id;
  selected_bitmap_id = other.selected_bitmap_id;
  name = other.name;
  layout_x = other.layout_x;
  layout_y = other.layout_y;
  caption_offset_x = other.caption_offset_x;
  caption_offset_y = other.caption_offset_y;
  font_slot = other.font_slot;
  flags = other.flags;
  caption_rect = other.caption_rect;
  caption_format = other.caption_format;
  sort_key = other.sort_key;
  own_colours = other.own_colours;
  selected_colour = other.selected_colour;
  normal_colour = other.normal_colour;
  highlighted_colour = other.highlighted_colour;
  normal_ = Duplicate(other.normal_.get());
  selected_ = Duplicate(other.selected_.get());
}

DibBitmap* QorListItem::CurrentBitmap() const {
  // Flags 0x3 (selected, highlighted) give the selected picture, 0x5 (selected, disabled) the
  // normal one.
  return (flags & (kItemSelected | kItemDisabled)) == kItemSelected ? selected_.get() : normal_.get();
}

// Id 0 drops the picture. The id is stored before loading, so repeating it loads nothing, even
// with another module.
void QorListItem::SetBitmapIds(uint16_t normal_id, uint16_t selected_id, minwin::HMODULE module) {
  if (normal_id != normal_bitmap_id) {
    normal_bitmap_id = normal_id;
    normal_.reset();
    if (normal_id != 0) normal_ = DibBitmap::ConstructFromResourceId(module, normal_id, kBitmapFromResource);
  }
  if (selected_id != selected_bitmap_id) {
    selected_bitmap_id = selected_id;
    selected_.reset();
    if (selected_id != 0) selected_ = DibBitmap::ConstructFromResourceId(module, selected_id, kBitmapFromResource);
  }
}

void QorListItem::SetBitmaps(std::unique_ptr<DibBitmap> normal, std::unique_ptr<DibBitmap> selected) {
  if (normal != nullptr) normal_ = std::move(normal);
  if (selected != nullptr) selected_ = std::move(selected);
}

ObjectListItem::ObjectListItem(int32_t item_id, ObjectKey key) : QorListItem(item_id), key(key) {}

std::unique_ptr<ObjectListItem> ObjectListItem::ConstructFromKey(ObjectKey key) {
  // Keeps the low 24 bits: 0x2000007 gives item id 7, so keys differing only above them share an
  // id.
  return std::make_unique<ObjectListItem>(static_cast<int32_t>(key.Value() & 0xFFFFFF), key);
}

MessageListItem::MessageListItem(UiNotice* notice, int32_t notice_id, std::string title)
    : QorListItem(notice_id), notice(notice) {
  name = std::move(title);
}

}  // namespace qor::ui
