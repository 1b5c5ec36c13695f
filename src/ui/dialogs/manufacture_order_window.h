// The dialog that completes a build order (ManufactureOrderWindow): the types the order's build queues
// may produce, a quantity of 1 to 255, and the order's costs and days for that choice as the player edits
// it; it submits the order or deletes it. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class ManufactureOrderBase;
}

namespace qor::ui {
class QorSelectionBox;
class QorStringField;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The galaxy screen's child id for the window and its controls.
inline constexpr int32_t kManufactureWindowId = 98;
inline constexpr int32_t kManufactureClose = 100;
inline constexpr int32_t kManufactureSubmit = 101;
inline constexpr int32_t kManufactureCancel = 102;
inline constexpr int32_t kManufactureHelp = 103;
inline constexpr int32_t kManufactureUp = 105;
inline constexpr int32_t kManufactureDown = 106;
inline constexpr int32_t kManufactureQuantity = 107;
inline constexpr int32_t kManufactureOpenKinds = 108;

// The screen's kind last submitted for the product category of the type code (facilities, ships and
// fighters, troops and special forces), which the next build order of that category starts on; null
// outside the three.
TypeKey* RememberedBuildKind(std::array<TypeKey, 3>& kinds, uint32_t type_code);

class ManufactureOrderWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 210;
  static constexpr int32_t kHeight = 261;
  static constexpr int32_t kMaxQuantity = 255;

  // Opens the window over the screen for the order, which it then owns: 1. Without a screen, an order or a
  // type to build it answers 0 and the order stays with the caller.
  static int32_t Open(map::GalaxyWindow* galaxy, std::unique_ptr<ManufactureOrderBase>& order);

  // Hidden until created; lists the types the order's first build queue may produce.
  ManufactureOrderWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, std::unique_ptr<ManufactureOrderBase> order);
  ~ManufactureOrderWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void CreateControls() override;
  void DrawStaticText() override;
  void CreateButtons() override;
  void Paint(ui::HDC dc) override;
  // 100 and 102 delete the order, 101 submits it, 103 opens the kind's encyclopedia topic, 105 and 106 step
  // the quantity, 108 opens the kinds, 667 (a kind chosen) estimates again. Nothing is answered after the
  // order went.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Enter submits, Escape deletes, numpad + and - step the quantity.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;
  int32_t ReadyToOpen() override;
  void FocusDefaultControl() override;

  void UpdateEstimate();
  void ShowCosts(bool ok, int32_t cost, int32_t maintenance);
  void ShowDays(bool ok, int32_t production_days, int32_t delivery_days);
  void ShowQuantity();
  void SubmitOrder();

  const ManufactureOrderBase* Order() const { return order_.get(); }
  int32_t Quantity() const { return quantity_; }
  const ui::QorListItemList& KindItems() const { return kind_items_; }
  ui::QorSelectionBox* KindBox() const { return kind_box_; }
  ui::QorStringField* QuantityField() const { return quantity_field_; }
  const ui::TextLabel* CostLabel() const { return cost_.get(); }
  const ui::TextLabel* MaintenanceLabel() const { return maintenance_.get(); }
  const ui::TextLabel* ProductionDaysLabel() const { return production_days_.get(); }
  const ui::TextLabel* DeliveryDaysLabel() const { return delivery_days_.get(); }
  TypeKey ShownKind() const;

 private:
  struct KindItem;
  void AddButton(int32_t x, int32_t y, int32_t id, uint16_t up, uint16_t down, uint16_t tooltip, int32_t repeat);
  std::unique_ptr<ui::TextLabel> AddLabel(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format,
                                          int32_t font);
  void Preselect();
  // The field's number (its leading digits, none counting as 0) within 1..255.
  int32_t FieldQuantity() const;
  void Step(int32_t by);
  void Submit();
  void Cancel();

  map::GalaxyWindow* galaxy_ = nullptr;
  std::unique_ptr<ManufactureOrderBase> order_;
  ui::QorListItemList kind_items_{ui::kSortById};
  ui::QorSelectionBox* kind_box_ = nullptr;
  ui::QorStringField* quantity_field_ = nullptr;
  std::unique_ptr<ui::TextLabel> cost_;
  std::unique_ptr<ui::TextLabel> maintenance_;
  std::unique_ptr<ui::TextLabel> production_days_;
  std::unique_ptr<ui::TextLabel> delivery_days_;
  int32_t quantity_ = 1;
  ui::HMODULE pictures_ = nullptr;
  bool done_ = false;
};

}  // namespace qor::dialogs
