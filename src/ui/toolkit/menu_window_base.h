// The game's self-drawn menus: an entry (MenuItemBase, or MenuItem for popup entries) with a label, up to
// four images and three text colours, and the menu window (MenuWindowBase) that holds entries in id order
// over a darkened copy of its owner's background, highlights the entry under the pointer, opens an
// entry's cascade after the pointer rests on it and reports the chosen entry to its parent window.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/base_node.h"
#include "core/base/id_map.h"
#include "core/base/text_ref.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {

class MenuWindowBase;

inline constexpr uint32_t kMenuHighlightColour = 0x02FFFFFF;
inline constexpr uint32_t kMenuNormalColour = 0x02000000;
inline constexpr uint32_t kMenuDisabledColour = 0x02808080;

// The id of the hover timer a shown menu runs, and its period.
inline constexpr uint32_t kMenuHoverTimerId = 100;
inline constexpr uint32_t kMenuHoverPeriodMs = 500;

// MenuItem flags.
inline constexpr int32_t kMenuItemDisabled = 0x1;
inline constexpr int32_t kMenuItemChecked = 0x2;
inline constexpr int32_t kMenuItemSeparator = 0x4;
inline constexpr int32_t kMenuItemParent = 0x8;

class MenuItemBase : public IdNode {
 public:
  // Images are bitmap resources of the module; a null text reference gives an empty label.
  MenuItemBase(HMODULE module, const TextRef* text, int32_t x, int32_t y, int32_t width, int32_t height,
               uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id, uint16_t check_id, int32_t id,
               QorWindow* owner, bool enabled, bool checked);
  ~MenuItemBase() override;
  MenuItemBase(const MenuItemBase&) = delete;
  MenuItemBase& operator=(const MenuItemBase&) = delete;

  virtual bool HasSubmenu() const { return false; }
  virtual bool IsSeparator() const { return false; }

  // Disabled 0 means the normal colour.
  void SetColours(uint32_t highlight, uint32_t normal, uint32_t disabled);
  void Draw(HDC dc, bool highlighted);
  // The check image laid transparently over the background's pixels at the image position; null unless
  // both are loaded.
  std::unique_ptr<DibBitmap> ComposeCheckImage(const DibBitmap* check, const DibBitmap* background) const;
  void RefreshComposedCheck(const DibBitmap* background) { composed_check_ = ComposeCheckImage(check_.get(), background); }

  // Popup layout.
  int32_t ImageWidth() const;
  int32_t Width() const;
  int32_t Height() const;
  void SetTextIndent(int32_t indent) { text_indent_ = indent; }
  void Place(int32_t width, int32_t y, int32_t row_height);
  // A separator's line repeated across the entry's rectangle; nothing without a line image.
  void TileSeparator();

  TextLabel& Label() { return *label_; }
  const TextLabel& Label() const { return *label_; }
  // Measures the label in a DC of the owner (nothing without an owner).
  void MeasureLabel();
  MenuWindowBase* Submenu() const { return submenu_; }
  void SetSubmenu(MenuWindowBase* submenu) { submenu_ = submenu; }
  QorWindow* Owner() const { return owner_; }
  const RECT& Rect() const { return rect_; }
  bool Enabled() const { return enabled_ != 0; }
  void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
  bool Checked() const { return checked_ != 0; }
  bool PointerInside() const { return pointer_inside_ != 0; }
  void SetPointerInside(bool inside) { pointer_inside_ = inside ? 1 : 0; }
  int32_t ImageX() const { return image_x_; }
  int32_t ImageY() const { return image_y_; }
  int32_t TextIndent() const { return text_indent_; }
  uint32_t HighlightColour() const { return highlight_colour_; }
  uint32_t NormalColour() const { return normal_colour_; }
  uint32_t DisabledColour() const { return disabled_colour_; }
  DibBitmap* HighlightImage() const { return highlight_.get(); }
  DibBitmap* NormalImage() const { return normal_.get(); }
  DibBitmap* DisabledImage() const { return disabled_.get(); }
  DibBitmap* CheckImage() const { return check_.get(); }
  DibBitmap* ComposedCheck() const { return composed_check_.get(); }

 private:
  void Init(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, std::unique_ptr<DibBitmap> normal,
            std::unique_ptr<DibBitmap> highlight, std::unique_ptr<DibBitmap> disabled,
            std::unique_ptr<DibBitmap> check, const char* text);

  std::unique_ptr<DibBitmap> highlight_;
  std::unique_ptr<DibBitmap> normal_;
  std::unique_ptr<DibBitmap> disabled_;
  std::unique_ptr<DibBitmap> composed_check_;
  std::unique_ptr<DibBitmap> check_;
  uint32_t highlight_colour_ = kMenuHighlightColour;
  uint32_t normal_colour_ = kMenuNormalColour;
  uint32_t disabled_colour_ = kMenuDisabledColour;
  std::unique_ptr<TextLabel> label_;
  MenuWindowBase* submenu_ = nullptr;
  QorWindow* owner_ = nullptr;
  int32_t image_x_ = 0;
  int32_t image_y_ = 0;
  int32_t pointer_inside_ = 0;
  int32_t enabled_ = 1;
  int32_t checked_ = 0;
  RECT rect_{};
  int32_t text_indent_ = 0;
};

class MenuItem : public MenuItemBase {
 public:
  MenuItem(int32_t command, int32_t flags, HMODULE module, const TextRef* text, int32_t x, int32_t y, int32_t width,
           int32_t height, uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id, uint16_t check_id,
           int32_t id, QorWindow* owner, bool enabled, bool checked);
  ~MenuItem() override;

  bool HasSubmenu() const override { return (flags_ & kMenuItemParent) != 0; }
  bool IsSeparator() const override { return (flags_ & kMenuItemSeparator) != 0; }

  int32_t Command() const { return command_; }
  int32_t Flags() const { return flags_; }
  IdMap& SubItems() { return sub_items_; }
  const IdMap& SubItems() const { return sub_items_; }

 private:
  int32_t command_ = 0;
  int32_t flags_ = 0;
  IdMap sub_items_;
};

// The command a chosen entry reports: 0 for a disabled entry, a separator or a cascade parent.
int32_t MenuEntryCommand(const MenuItem& entry);

// Each of red, green and blue c becomes c / 6 + 50: the menus' darkened background.
uint32_t DimMenuColour(uint32_t colour);

class MenuWindowBase : public QorGameWindow {
 public:
  // Hidden child of the parent; `template_bitmap` (not owned) is the owner's background it darkens.
  MenuWindowBase(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                 int32_t window_id, DibBitmap* template_bitmap);
  ~MenuWindowBase() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  void CreateControls() override;
  // Runs on a button release or Enter over the hot entry; nonzero takes the release from the menu.
  virtual int32_t OnHookedMouse(MenuItemBase* entry, int32_t x, int32_t y, uint32_t message);

  // A new enabled, unchecked entry owned by this menu; false (the entry deleted) when its id is taken.
  bool AddItem(HMODULE module, const TextRef* text, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
               uint16_t normal_id, uint16_t highlight_id, uint16_t disabled_id, uint16_t check_id);
  // Takes the entry (deleted when its id is taken); false then.
  bool InsertItem(MenuItemBase* entry);
  void SetItemColours(uint32_t highlight, uint32_t normal, uint32_t disabled);
  // Hangs the cascade (then owned by this menu) on the first entry with the id and places it beside this menu.
  void AttachSubmenu(HMODULE module, int32_t entry_id, MenuWindowBase* cascade, uint16_t hot_arrow_id,
                     uint16_t plain_arrow_id);

  MenuItemBase* HotEntry() const { return hot_; }
  MenuItemBase* FindItem(int32_t id) const { return entries_.FindAs<MenuItemBase>(static_cast<uint32_t>(id)); }
  const IdMap& Entries() const { return entries_; }
  MenuWindowBase* ParentMenu() const { return parent_menu_; }
  DibBitmap* TemplateBitmap() const { return template_; }
  DibBitmap* MenuBackground() const { return FindBackgroundBitmap(1); }

 private:
  void PaintMenu();
  void OnPointerMove(int32_t x, int32_t y);
  void PostChoice(MenuItemBase& entry);
  void Invalidate(const MenuItemBase& entry) const;

  MenuItemBase* hot_ = nullptr;
  std::unique_ptr<DibBitmap> hot_arrow_;
  std::unique_ptr<DibBitmap> plain_arrow_;
  std::unique_ptr<uint8_t[]> remap_;
  HDC memory_dc_ = 0;
  DibBitmap* template_ = nullptr;
  uint32_t hover_timer_ = 0;
  IdMap entries_;
  MenuWindowBase* parent_menu_ = nullptr;
};

}  // namespace qor::ui
