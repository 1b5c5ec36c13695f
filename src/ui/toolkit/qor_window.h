// The base of every window of the game's interface (QorWindow): one window handle of the window layer,
// its class registered on first use, its messages routed to one virtual procedure, its children kept by
// control id, and the services all windows share: the registry of live window objects, the modal stack
// with its mouse hook, the show-with list, the shared tooltip control, font selection and the realisation
// of the game palette. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/base_node.h"
#include "core/base/text_ref.h"
#include "minwin/win32_types.h"

namespace qor::ui {

using minwin::HBRUSH;
using minwin::HCURSOR;
using minwin::HDC;
using minwin::HFONT;
using minwin::HICON;
using minwin::HMENU;
using minwin::HMODULE;
using minwin::HPALETTE;
using minwin::HWND;
using minwin::LPARAM;
using minwin::LRESULT;
using minwin::RECT;
using minwin::WPARAM;

// Messages between toolkit windows (above WM_USER).
inline constexpr uint32_t kCloseChildMessage = 0x405;
inline constexpr uint32_t kEditEnterMessage = 0x407;
// To the capture window, else the top modal window (CancelModalState): end a drag, or close.
inline constexpr uint32_t kCancelModeMessage = 0x40D;
// To the parent: a mouse button went down on a control, lParam the point. The strobe button and the scroll
// bar pass (button message << 16) | control id, the drag list the button message's own wParam.
inline constexpr uint32_t kButtonDownMessage = 0x40E;

// QorWindow's window flags.
inline constexpr uint32_t kRefuseMove = 0x1;
inline constexpr uint32_t kRefuseSize = 0x2;
inline constexpr uint32_t kRefuseMinimise = 0x4;
inline constexpr uint32_t kRefuseMaximise = 0x8;
inline constexpr uint32_t kKeepCallerCursor = 0x10;

class QorWindow;

// A window handle with its object (null in allow lists).
struct HwndNode : AvlNode {
  HwndNode(HWND handle, QorWindow* window) : handle(handle), window(window) {}
  HWND handle = 0;
  QorWindow* window = nullptr;
};

// Ordered map from a 32-bit id to an owned window; deleting the map deletes every window still in it.
class WindowIdMap {
 public:
  WindowIdMap() = default;
  WindowIdMap(const WindowIdMap&) = delete;
  WindowIdMap& operator=(const WindowIdMap&) = delete;
  ~WindowIdMap();

  // False for a null window or an id already present (the caller keeps the window); else the map owns it.
  bool Insert(QorWindow* window);
  QorWindow* Find(int32_t id) const;
  // The first window in id order whose handle is the argument.
  QorWindow* FindByHandle(HWND handle) const;
  // Takes the window out without deleting it, only when the entry under its own id is that window: 1, the
  // caller owns it again; 0 for a null window, an id with no entry or one holding another window.
  int32_t RemoveWindow(QorWindow* window);
  size_t Size() const { return items_.size(); }
  // Deletes every window.
  void Clear();
  // Calls `visit` with each window in ascending id order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& [id, window] : items_) visit(*window);
  }

 private:
  std::map<int32_t, std::unique_ptr<QorWindow>> items_;
};

class QorWindow : public AvlNode {
 public:
  QorWindow(HMODULE module, const char* class_name, uint32_t style, int32_t x, int32_t y, int32_t width,
            int32_t height, QorWindow* parent, const char* title, HBRUSH background, HICON icon, HCURSOR cursor,
            HMENU menu, uint32_t window_flags);
  // Leaves the handle alive: whoever deletes a window destroys its handle first.
  ~QorWindow() override;
  QorWindow(const QorWindow&) = delete;
  QorWindow& operator=(const QorWindow&) = delete;

  virtual void Show(int32_t command);
  virtual void Hide();
  virtual void Enable();
  virtual void Disable();
  virtual LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam);
  virtual void SetFont(int32_t slot);
  virtual int32_t OnRightClick(int32_t x, int32_t y, QorWindow* window);
  virtual void OnMenuCommand(int32_t command, int32_t first, int32_t second);

  // Registers the class on first use and creates the handle; false (handle null) when creation fails.
  bool Create(bool use_extended_style);
  void DestroyHandle();
  void SetTitle(const char* text);
  void SetClassName(const char* text);
  void CenterOnParent();
  void SelectOwnFont(HDC dc);
  void RestoreFont(HDC dc);
  // Takes the child out of the children map, destroys its handle and deletes it; false when absent.
  bool CloseChild(int32_t id);

  void AddShowWithChild(QorWindow* child);
  void RemoveShowWithChild(QorWindow* child);

  // Makes the window the top of the modal stack (installing the mouse hook with the first entry).
  static bool PushModal(QorWindow* window);
  // Leaves the modal stack (removing the mouse hook with the last entry); false when not on it.
  bool RemoveFromModalStack();

  void AddTooltip(QorWindow* child, const char* text);
  void AddTooltipFromResource(QorWindow* child, uint32_t string_id);
  void AddTooltipFromTextRef(QorWindow* child, TextRef ref);
  void UpdateTooltip(QorWindow* child, const char* text);
  void UpdateTooltipFromTextRef(QorWindow* child, TextRef ref);
  // The text is passed to the control as it is, not copied.
  void AddTooltipRect(const RECT& rect, uint64_t tool_id, const char* text);
  void AddTooltipRectFromResource(const RECT& rect, uint64_t tool_id, uint32_t string_id);
  void AddTooltipRectFromTextRef(const RECT& rect, uint64_t tool_id, TextRef ref);
  void RemoveTooltipRect(uint64_t tool_id);
  const char* TooltipText() const { return has_tooltip_ ? tooltip_text_.c_str() : nullptr; }

  // The object bound to the handle, when that object is alive.
  static QorWindow* FromHandle(HWND handle);
  static LRESULT SharedWindowProc(HWND handle, uint32_t message, WPARAM wParam, LPARAM lParam);

  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  HWND Handle() const { return handle_; }
  HMODULE Module() const { return module_; }
  QorWindow* Parent() const { return parent_; }
  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t ClientWidth() const { return client_width_; }
  int32_t ClientHeight() const { return client_height_; }
  uint32_t WindowFlags() const { return window_flags_; }
  const std::string& ClassName() const { return class_name_; }
  const char* Title() const { return has_title_ ? title_.c_str() : nullptr; }
  uint32_t Style() const { return style_; }
  uint32_t ExtendedStyle() const { return extended_style_; }
  void SetExtendedStyle(uint32_t style) { extended_style_ = style; }
  HCURSOR Cursor() const { return cursor_; }
  HFONT Font() const { return font_; }
  WindowIdMap& Children() { return children_; }
  const std::vector<std::unique_ptr<HwndNode>>& ShowWithList() const { return show_with_; }
  const std::vector<std::unique_ptr<HwndNode>>& AllowList() const { return allow_list_; }

 protected:
  void set_font(HFONT font) { font_ = font; }

 private:
  friend class QorApp;
  static minwin::LRESULT ModalMouseHook(int32_t code, WPARAM wParam, LPARAM lParam);
  void AllowInTopModal();
  void SetTooltipText(const char* text);
  // Gives the child the text, makes this window its tool's owner and sends the tool with the message.
  void SendChildTooltip(QorWindow* child, const char* text, uint32_t message);
  void DropTooltip();
  bool AllowListHolds(HWND handle) const;
  void InsertAllowed(HWND handle);
  void RemoveAllowed(HWND handle);

  HWND handle_ = 0;
  HMODULE module_ = nullptr;
  QorWindow* parent_ = nullptr;
  int32_t id_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t client_width_ = 0;
  int32_t client_height_ = 0;
  uint32_t window_flags_ = 0;
  std::string class_name_;
  std::string title_;
  bool has_title_ = false;
  uint32_t style_ = 0;
  uint32_t extended_style_ = 0;
  HBRUSH background_ = 0;
  HICON icon_ = nullptr;
  HCURSOR cursor_ = nullptr;
  HMENU menu_ = 0;
  WindowIdMap children_;
  // Sorted by handle.
  std::vector<std::unique_ptr<HwndNode>> show_with_;
  HFONT font_ = 0;
  HFONT previous_font_ = 0;
  std::string tooltip_text_;
  bool has_tooltip_ = false;
  // Sorted by handle ascending, no duplicates.
  std::vector<std::unique_ptr<HwndNode>> allow_list_;
  HWND tooltip_owner_ = 0;
};

// SetCapture on the handle.
void CaptureMouse(HWND handle);
// The window's top-left corner in its parent's client area, negative coordinates kept.
minwin::POINT PositionInParent(const QorWindow& window);
// The handle of the newest modal window, null when there is none.
HWND TopModalWindowHandle();
// Sends the cancel-mode message to the capture window, else the top modal window, and answers 0; answers 1
// when there is neither.
bool CancelModalState();

void CreateTooltipControl(QorWindow* application, uint32_t delay_ms);
void DestroyTooltipControl();

// LoadStringA from the dialog text module.
int32_t LoadDialogString(uint32_t string_id, char* buffer, int32_t length);
void DrawShadowedText(HDC dc, const char* text, RECT rect, uint32_t text_colour, uint32_t shadow_colour,
                      uint32_t format, int32_t shadow_offset, int32_t length);

// Takes ownership of the palette; answers RealizePalette's count, 0 on a device without palettes, -1 for
// a null palette on a palette device.
int32_t RealizeGamePalette(HDC dc, HPALETTE palette);
void ReleaseGamePalette(HDC dc);

}  // namespace qor::ui
