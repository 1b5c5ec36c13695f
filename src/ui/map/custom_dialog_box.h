// The base of the object dialogs that float over the galaxy map (CustomDialogBox): a title label, the set
// of objects it watches (the galaxy window routes their notices to it), the selection its order menu
// applies to, the right-click order menu, the drop queries the galaxy window asks, an inline rename field
// and the activation message it sends the galaxy window. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/object_key_id_set.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor {
class GameObj;
class OrderBase;
}  // namespace qor

namespace qor::ui {
class QorStringField;
}

namespace qor::map {

// The command of the order menu's "mission with decoys" entry.
inline constexpr int32_t kDecoyMissionCommand = 0xF300;
// To the galaxy window: this dialog (wParam) was activated; null lets it choose the top open dialog. The
// galaxy window passes it on to the dialog losing activation (wParam that dialog, lParam the new one) and
// to the one gaining it (wParam null, lParam that dialog).
inline constexpr uint32_t kDialogActivatedMessage = 1127;
// The notification code of the WM_COMMAND a dialog of the id (low word) sends the galaxy window to be
// minimised into the icon bar.
inline constexpr uint32_t kNotifyMinimise = 0x466;

// The title bars (slot 7) of an object dialog for a side: 1 and 2 their own, any other side the neutral pair.
struct DialogTitleBars {
  uint16_t active;
  uint16_t inactive;
};
constexpr DialogTitleBars TitleBarsOfSide(int32_t side) {
  if (side == 1) return {10299, 10200};
  if (side == 2) return {10201, 10302};
  return {10303, 10304};
}

// The 16-bit child id of the window of `kind` for an object: (key & 0xFFFF) x 64 + kind.
inline constexpr int32_t ObjectWindowId(ObjectKey key, int32_t kind) {
  return static_cast<int32_t>(((key.Value() & 0xFFFF) * 64 + static_cast<uint32_t>(kind)) & 0xFFFF);
}

class CustomDialogBox : public ui::QorGameWindow {
 public:
  // The saved state of a dialog of one object, read whole (the key's 4 bytes, then the id's) whatever it
  // holds, so what follows it in the save can be found: true with both when the stream held them and the
  // id is the window of `kind` for a key of the `subjects` type range. A damaged save can then neither file
  // the dialog under another window's id nor point it at an object of another class.
  static bool ReadObjectState(io::istream& in, int32_t kind, TypeCodeRange subjects, ObjectKey* key, int32_t* id);

  // A visible child of `parent` under the id (object number x 64 + kind). With a background, the dialog's
  // own background is the piece of it at (x, y). The subclass creates the window.
  CustomDialogBox(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, ui::QorWindow* parent,
                  int32_t window_id, const ui::DibBitmap* background);
  ~CustomDialogBox() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The order menu for the objects `source` (one of the dialog's windows) holds, at (x, y) of `source`;
  // 1 when a menu opened. Nothing while any window holds the capture.
  int32_t OnRightClick(int32_t x, int32_t y, ui::QorWindow* source) override;
  // The chosen order goes to the local human for the selection; the decoy mission for the right-clicked
  // object alone.
  void OnMenuCommand(int32_t command, int32_t first, int32_t second) override;

  // The objects `source` holds selected (null: the list used last) added to `keys`.
  virtual void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source);
  // The galaxy window's notices for watched keys: a child added under a watched object, a watched object
  // (or its old place `other`) moved, a watched object changed.
  virtual void OnChildObjectAdded(ObjectKey key, GameObj* object);
  virtual void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system);
  virtual void OnObjectChanged(ObjectKey key, GameObj* object);
  // The object under a point of the dialog's client area; the null key where there is none.
  virtual ObjectKey ObjectKeyAt(int32_t x, int32_t y);
  virtual void FocusObject(ObjectKey key);
  // The object that receives objects dropped at the point (the fleet under it, else the dialog's own
  // place); the object under the point in the base.
  virtual ObjectKey DropKeyAt(int32_t x, int32_t y);
  // The picture the minimised dialog shows in the icon bar (slot 7); 0 for none.
  virtual uint16_t IconBitmapId();
  // Takes the rename order over and opens the rename field on its object's name; nothing without a galaxy
  // window or when the screen's side does not see the object.
  virtual void BeginRename(std::unique_ptr<OrderBase> order);
  // Submits the order with the field's text as the new name and closes the field; an empty text keeps the
  // field open and submits nothing.
  virtual void CommitRename();
  // Closes the field; the order stays pending until the next rename.
  virtual void CancelRename();
  // The lowest key of the current selection; 0 when nothing is selected.
  virtual int32_t FirstSelectedKey(ObjectKey& out);
  virtual ui::RECT RenameFieldRect();
  virtual void Refresh();

  ui::ObjectKeyIdSet& Watched() { return watched_; }
  const ui::ObjectKeyIdSet& Watched() const { return watched_; }
  const ObjectKeyValueSet& Selection() const { return selection_; }
  ObjectKey ContextKey() const { return context_key_; }
  ui::TextLabel& Title() { return *title_; }
  const ui::RECT& TitleRect() const { return title_rect_; }
  ui::QorStringField* RenameField() const { return rename_field_.get(); }
  const OrderBase* PendingRename() const { return pending_rename_.get(); }

 protected:
  void SetTitleRect(const ui::RECT& rect) { title_rect_ = rect; }
  // Files the object in the watched set under this dialog's id (a second call files a second node).
  void Watch(ObjectKey key);
  // Tells the galaxy window this dialog became active.
  void AnnounceActivation();
  // A drop one of the dialog's lists reported (the screen point as lParam) passed on to the galaxy window
  // under this dialog's id, where it becomes the drop's order.
  void ForwardDrop(ui::LPARAM screen_point);
  // Asks the galaxy window to minimise this dialog into its icon bar.
  void MinimiseToIconBar();
  // Opens (or raises) the sector window of the system's sector; nothing for a system without one.
  void OpenSectorWindowOf(const GameObj* system);
  // The saved state of a dialog of one object: the object's key (4 bytes), then the dialog's id (int32).
  void SaveObjectState(io::ostream& out, ObjectKey key) const;
  // Reads both back (ReadObjectState); an accepted state's id becomes the dialog's and its key `key`. A
  // refused one changes neither and answers false.
  bool LoadObjectState(io::istream& in, int32_t kind, TypeCodeRange subjects, ObjectKey* key);

 private:
  ui::ObjectKeyIdSet watched_;
  ObjectKeyValueSet selection_;
  ObjectKey context_key_;
  std::unique_ptr<ui::TextLabel> title_;
  ui::RECT title_rect_{};
  std::unique_ptr<ui::QorStringField> rename_field_;
  std::unique_ptr<OrderBase> pending_rename_;
};

}  // namespace qor::map
