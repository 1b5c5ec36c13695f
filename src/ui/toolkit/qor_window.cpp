/*
 * Binds C++ window objects to native windows and routes messages to them. Create passes the
 * object's address to CreateWindowExA; on WM_CREATE SharedWindowProc stores it in the window's
 * extra data and adds it to the toolkit's registry, against which later messages are, with few
 * exceptions, checked before they reach the virtual WindowProc. A window owns its children through
 * an id map. ToolkitState holds what the windows share: the stack of modal windows enforced by a
 * mouse hook, the one tooltip control and the game palette.
 */
#include "ui/toolkit/qor_window.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/message_hook.h"
#include "minwin/module_cache.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/tooltip.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kSysSize = 0xF000;
constexpr uint32_t kSysMove = 0xF010;
constexpr uint32_t kSysMinimize = 0xF020;
constexpr uint32_t kSysMaximize = 0xF030;
constexpr uint32_t kSysRestore = 0xF120;
constexpr uint32_t kWmCaptionHit = 2;
constexpr uint32_t kWm220 = 0x220;
constexpr uint32_t kClassStyle = 0x1 | 0x2 | minwin::CS_DBLCLKS;  // vertical and horizontal redraw, double clicks
constexpr int32_t kRcPalette = 0x100;
constexpr uint32_t kToolTipAlways = 1;
constexpr size_t kTooltipTextSize = 256;

// Keeps a handle-sorted list of nodes: the show-with list and the allow lists.
using NodeList = std::vector<std::unique_ptr<HwndNode>>;

// The list must stay sorted by handle. The result is either the node with that handle or the place
// to insert it, so a caller looking for a node still has to compare the handle.
NodeList::iterator LowerBound(NodeList& list, HWND handle) {
  return std::lower_bound(list.begin(), list.end(), handle,
                          [](const std::unique_ptr<HwndNode>& node, HWND h) { return node->handle < h; });
}

// The record only points at the text, so the text must live until the record has been sent.
minwin::TOOLINFOA ToolRecord(uint32_t flags, HWND owner, uint64_t id, HMODULE module, const char* text) {
  minwin::TOOLINFOA tool{};
  tool.cbSize = 44;
  tool.uFlags = flags;
  tool.hwnd = owner;
  tool.uId = id;
  tool.hinst = module;
  tool.lpszText = text;
  return tool;
}

LRESULT SendTool(uint32_t message, minwin::TOOLINFOA* tool) {
  const HWND control = Toolkit().tooltip_control;
  // Until CreateTooltipControl has succeeded, tool requests are dropped and answer 0.
  if (control == 0) return 0;
  return minwin::SendMessageA(control, message, 0, reinterpret_cast<LPARAM>(tool));
}

// Gives the constructor a first estimate of the client width, which WM_SIZE later replaces. With a
// border metric of 1 and a dialog frame metric of 3, a window 640 wide with both styles starts at
// 636.
int32_t FrameWidth(uint32_t style) {
  int32_t width = 0;
  if ((style & minwin::WS_BORDER) != 0) width += minwin::GetSystemMetrics(minwin::SM_CXBORDER);
  if ((style & minwin::WS_DLGFRAME) != 0) width += minwin::GetSystemMetrics(minwin::SM_CXDLGFRAME);
  return width;
}

int32_t FrameHeight(uint32_t style) {
  int32_t height = 0;
  if ((style & minwin::WS_BORDER) != 0) height += minwin::GetSystemMetrics(minwin::SM_CYBORDER);
  if ((style & minwin::WS_DLGFRAME) != 0) {
    height += minwin::GetSystemMetrics(minwin::SM_CYDLGFRAME);
    // A caption is counted only when both bits are set, because WS_CAPTION is the combination of
    // WS_BORDER and WS_DLGFRAME.
    if ((style & minwin::WS_BORDER) != 0) height += minwin::GetSystemMetrics(minwin::SM_CYCAPTION);
  }
  return height;
}

// Shows the tooltip control the mouse messages meant for other windows, which it needs to time its
// tips. The message itself is left unchanged and goes on to the next hook.
LRESULT TooltipMessageHook(int32_t code, WPARAM wParam, LPARAM lParam) {
  ToolkitState& state = Toolkit();
  if (code >= 0 && lParam != 0) {
    const auto* message = reinterpret_cast<const minwin::MSG*>(lParam);
    if (message->message >= minwin::WM_MOUSEMOVE && message->message <= minwin::WM_RBUTTONUP &&
        state.tooltip_control != 0) {
      minwin::MSG copy{};
      copy.hwnd = message->hwnd;
      copy.message = message->message;
      copy.wParam = message->wParam;
      copy.lParam = message->lParam;
      minwin::SendMessageA(state.tooltip_control, minwin::TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
    }
  }
  return minwin::CallNextHookEx(state.tooltip_message_hook, code, wParam, lParam);
}

}  // namespace

// ---- WindowIdMap ----

WindowIdMap::~WindowIdMap() { Clear(); }

// Ownership passes to the map only when this answers true; on false the caller still owns the
// window. The id is the key and RemoveWindow looks it up again, so it must not change while the
// window is in the map.
bool WindowIdMap::Insert(QorWindow* window) {
  if (window == nullptr || items_.count(window->Id()) != 0) return false;
  items_.emplace(window->Id(), std::unique_ptr<QorWindow>(window));
  return true;
}

QorWindow* WindowIdMap::Find(int32_t id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.get();
}

QorWindow* WindowIdMap::FindByHandle(HWND handle) const {
  for (const auto& [id, window] : items_) {
    if (window->Handle() == handle) return window.get();
  }
  return nullptr;
}

// Compares the object as well as the id, so a different window with the same id is left alone. The
// pointer is released before the erase, which would otherwise delete the window; the caller owns
// it afterwards.
int32_t WindowIdMap::RemoveWindow(QorWindow* window) {
  if (window == nullptr) return 0;
  const auto it = items_.find(window->Id());
  if (it == items_.end() || it->second.get() != window) return 0;
  it->second.release();
  items_.erase(it);
  return 1;
}

void WindowIdMap::Clear() {
  // A child's destructor may reach its parent's map; take the windows out before deleting them.
  std::map<int32_t, std::unique_ptr<QorWindow>> doomed;
  doomed.swap(items_);
  doomed.clear();
}

// ---- QorWindow ----

QorWindow::QorWindow(HMODULE module, const char* class_name, uint32_t style, int32_t x, int32_t y, int32_t width,
                     int32_t height, QorWindow* parent, const char* title, HBRUSH background, HICON icon,
                     HCURSOR cursor, HMENU menu, uint32_t window_flags)
    : module_(module),
      parent_(parent),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      window_flags_(window_flags),
      class_name_(class_name != nullptr ? class_name : ""),
      title_(title != nullptr ? title : ""),
      has_title_(title != nullptr),
      style_(style),
      background_(background),
      icon_(icon),
      menu_(menu) {
  client_width_ = width - FrameWidth(style);
  client_height_ = height - FrameHeight(style);
  const HCURSOR app_cursor = Toolkit().app_cursor;
  cursor_ = (app_cursor == nullptr || (window_flags & kKeepCallerCursor) != 0) ? cursor : app_cursor;
  const int32_t slot = QorApp::DefaultFontSlot();
  // During construction this runs QorWindow::SetFont, even when a derived class overrides it.
  if (slot != 0) SetFont(slot);
}

// Deletes the object and its child objects but does not destroy the native window. A window that
// is still alive has its stored pointer cleared, so SharedWindowProc gives its later messages to
// the default procedure.
QorWindow::~QorWindow() {
  ToolkitState& state = Toolkit();
  // Leaves the registry first, so that messages caused by the steps below go to default handling
  // instead of a half-destroyed object.
  state.window_registry.erase(this);
  // A new object may later be made at this address; a live handle must not keep naming it.
  if (handle_ != 0 && minwin::IsWindow(handle_) &&
      minwin::GetWindowLongPtrA(handle_, 0) == reinterpret_cast<minwin::LONG_PTR>(this)) {
    minwin::SetWindowLongPtrA(handle_, 0, 0);
  }
  DropTooltip();
  // ModalMouseHook follows the window pointer on top of the stack, so the entry must go before the
  // object does.
  RemoveFromModalStack();
  allow_list_.clear();
  show_with_.clear();
  children_.Clear();
}

void QorWindow::Show(int32_t command) {
  if (handle_ != 0) minwin::ShowWindow(handle_, command);
}

void QorWindow::Hide() { Show(0); }

void QorWindow::Enable() {
  if (handle_ != 0 && !minwin::IsWindowEnabled(handle_)) minwin::EnableWindow(handle_, 1);
}

void QorWindow::Disable() {
  if (handle_ != 0 && minwin::IsWindowEnabled(handle_)) minwin::EnableWindow(handle_, 0);
}

LRESULT QorWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCloseChildMessage:
      // This deletes the child object, so a child that asks for its own closing has to post the
      // message; sending it would delete the child while its own code is still running.
      CloseChild(static_cast<int32_t>(wParam));
      return 0;
    case minwin::WM_RBUTTONUP:
      // The coordinates are sign-extended 16-bit halves: lParam 0x0010FFFE gives x = -2 and y =
      // 16.
      return OnRightClick(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF), this);
    case minwin::WM_SHOWWINDOW:
      // The listed windows follow this one only when it is shown; hiding it does not hide them.
      if (wParam != 0) {
        // A shown child may change the list; walk a copy of the windows.
        std::vector<QorWindow*> windows;
        for (const auto& node : show_with_) windows.push_back(node->window);
        for (QorWindow* window : windows) {
          if (window != nullptr) window->Show(minwin::SW_SHOW);
        }
      }
      return 0;
    default:
      return minwin::DefWindowProcA(handle_, message, wParam, lParam);
  }
}

void QorWindow::SetFont(int32_t slot) { font_ = QorApp::GetFont(slot); }

int32_t QorWindow::OnRightClick(int32_t x, int32_t y, QorWindow* window) {
  (void)x;
  (void)y;
  (void)window;
  return 0;
}

void QorWindow::OnMenuCommand(int32_t command, int32_t first, int32_t second) {
  (void)command;
  (void)first;
  (void)second;
}

// The class is registered only if the module does not have it yet, so the icon, cursor and
// background brush of the first window created under a class name also serve later ones with that
// name.
bool QorWindow::Create(bool use_extended_style) {
  minwin::WNDCLASSA found{};
  if (minwin::GetClassInfoA(module_, class_name_.c_str(), &found) == 0) {
    minwin::WNDCLASSA window_class{};
    window_class.style = kClassStyle;
    window_class.lpfnWndProc = &QorWindow::SharedWindowProc;
    window_class.cbClsExtra = 0;
    window_class.cbWndExtra = 4;
    window_class.hInstance = module_;
    window_class.hIcon = icon_;
    window_class.hCursor = cursor_;
    window_class.hbrBackground = background_;
    window_class.lpszMenuName = nullptr;
    window_class.lpszClassName = class_name_.c_str();
    minwin::RegisterClassA(&window_class);
  }
  const HWND parent_handle = parent_ != nullptr ? parent_->handle_ : 0;
  // With a parent, the menu argument carries the control id, so the id must be set before Create;
  // the menu is used only for a window without a parent.
  const HMENU menu_or_id = parent_ != nullptr ? static_cast<HMENU>(static_cast<uint32_t>(id_)) : menu_;
  QorWindow* self = this;
  // Passes the address of the local pointer. That is enough because WM_CREATE, which reads it,
  // arrives before CreateWindowExA returns.
  handle_ = minwin::CreateWindowExA(use_extended_style ? extended_style_ : 0, class_name_.c_str(),
                                    has_title_ ? title_.c_str() : nullptr, style_, x_, y_, width_, height_,
                                    parent_handle, menu_or_id, module_, &self);
  if (handle_ == 0) return false;
  AllowInTopModal();
  return true;
}

// A window created while a modal window is on top joins that window's allow list; otherwise
// ModalMouseHook would swallow its mouse input. This is how controls created after PushModal
// become usable.
void QorWindow::AllowInTopModal() {
  ToolkitState& state = Toolkit();
  if (state.modal_stack.empty()) return;
  QorWindow* top = state.modal_stack.back()->window;
  if (top == nullptr || top->AllowListHolds(handle_)) return;
  top->InsertAllowed(handle_);
}

bool QorWindow::AllowListHolds(HWND handle) const {
  const auto it = std::lower_bound(allow_list_.begin(), allow_list_.end(), handle,
                                   [](const std::unique_ptr<HwndNode>& node, HWND h) { return node->handle < h; });
  return it != allow_list_.end() && (*it)->handle == handle;
}

// A handle that is already listed is not added twice. The node's window stays null because the
// allow list is searched by handle alone.
void QorWindow::InsertAllowed(HWND handle) {
  auto it = LowerBound(allow_list_, handle);
  if (it != allow_list_.end() && (*it)->handle == handle) return;
  allow_list_.insert(it, std::make_unique<HwndNode>(handle, nullptr));
}

void QorWindow::RemoveAllowed(HWND handle) {
  auto it = LowerBound(allow_list_, handle);
  if (it != allow_list_.end() && (*it)->handle == handle) allow_list_.erase(it);
}

void QorWindow::DestroyHandle() {
  if (handle_ != 0) minwin::DestroyWindow(handle_);
}

void QorWindow::SetTitle(const char* text) {
  // Null and empty titles are kept apart: with a null title, Create passes no title at all.
  has_title_ = text != nullptr;
  title_ = text != nullptr ? text : "";
  if (handle_ != 0) minwin::SetWindowTextA(handle_, text);
}

void QorWindow::SetClassName(const char* text) { class_name_ = text != nullptr ? text : ""; }

// The result is relative to the parent's client area, or to the screen without a parent. A window
// 300 wide in a client area of 800 lands at 400 - 150 = 250. The zero size is ignored because of
// SWP_NOSIZE.
void QorWindow::CenterOnParent() {
  const int32_t outer_width = parent_ != nullptr ? parent_->client_width_ : minwin::GetSystemMetrics(minwin::SM_CXSCREEN);
  const int32_t outer_height =
      parent_ != nullptr ? parent_->client_height_ : minwin::GetSystemMetrics(minwin::SM_CYSCREEN);
  const int32_t x = outer_width / 2 - width_ / 2;
  const int32_t y = outer_height / 2 - height_ / 2;
  minwin::SetWindowPos(handle_, 0, x, y, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER);
}

void QorWindow::SelectOwnFont(HDC dc) {
  // There is one slot for the old font, so each call needs its RestoreFont on the same dc before
  // the next; nested calls would lose the first font.
  previous_font_ = font_ != 0 ? minwin::SelectObject(dc, font_) : 0;
}

void QorWindow::RestoreFont(HDC dc) {
  if (previous_font_ != 0) minwin::SelectObject(dc, previous_font_);
}

bool QorWindow::CloseChild(int32_t id) {
  QorWindow* child = children_.Find(id);
  if (child == nullptr) return false;
  // Takes the child out of the map without deleting it, so the delete below is the only one. The
  // native window is destroyed before that, while the object can still handle WM_DESTROY.
  children_.RemoveWindow(child);
  if (child->handle_ != 0) minwin::DestroyWindow(child->handle_);
  delete child;
  return true;
}

// The child needs a native window first, since the list is sorted by handle. The node does not own
// the child, and showing this window calls through its pointer, so the child must leave the list
// before it is deleted.
void QorWindow::AddShowWithChild(QorWindow* child) {
  if (child == nullptr || child->handle_ == 0) return;
  for (const auto& node : show_with_) {
    if (node->window == child) return;
  }
  show_with_.insert(LowerBound(show_with_, child->handle_), std::make_unique<HwndNode>(child->handle_, child));
}

void QorWindow::RemoveShowWithChild(QorWindow* child) {
  if (child == nullptr) return;
  auto it = LowerBound(show_with_, child->handle_);
  if (it != show_with_.end() && (*it)->handle == child->handle_) show_with_.erase(it);
}

bool QorWindow::PushModal(QorWindow* window) {
  if (window == nullptr) return false;
  ToolkitState& state = Toolkit();
  // The mouse hook exists only while the stack has entries: the first push installs it and
  // RemoveFromModalStack removes it with the last one.
  if (state.modal_stack.empty()) {
    state.modal_mouse_hook =
        minwin::SetWindowsHookExA(minwin::WH_MOUSE, &QorWindow::ModalMouseHook, window->module_, 0);
  }
  state.modal_stack.push_back(std::make_unique<HwndNode>(window->handle_, window));
  // The hook checks exact handles, so the window must allow itself. Child windows created before
  // this call are not added here and need entries of their own.
  window->InsertAllowed(window->handle_);
  // Takes the mouse from a window that still holds the capture, so that it does not keep receiving
  // input under the modal one.
  minwin::ReleaseCapture();
  return true;
}

// Swallows a mouse message by returning 1 unless its window is in the topmost modal window's allow
// list. Lists further down the stack do not count, so a dialog opened over another blocks the
// lower one. Messages that are only being peeked at pass through and are checked when they are
// removed from the queue.
LRESULT QorWindow::ModalMouseHook(int32_t code, WPARAM wParam, LPARAM lParam) {
  ToolkitState& state = Toolkit();
  if (!state.modal_stack.empty() && code >= 0 && code != minwin::HC_NOREMOVE && lParam != 0) {
    const QorWindow* top = state.modal_stack.back()->window;
    if (top != nullptr) {
      const auto* mouse = reinterpret_cast<const minwin::MOUSEHOOKSTRUCT*>(lParam);
      if (!top->AllowListHolds(mouse->hwnd)) return 1;
    }
  }
  return minwin::CallNextHookEx(state.modal_mouse_hook, code, wParam, lParam);
}

// Searches from the top and removes the first entry with this handle, which need not be the
// topmost one. Answers false when the window is not modal.
bool QorWindow::RemoveFromModalStack() {
  ToolkitState& state = Toolkit();
  for (auto it = state.modal_stack.rbegin(); it != state.modal_stack.rend(); ++it) {
    if ((*it)->handle != handle_) continue;
    if ((*it)->window != nullptr) (*it)->window->RemoveAllowed(handle_);
    // A reverse iterator's base() is one element further on. With three entries, rbegin() means
    // index 2 but its base() is index 3, so stepping once more gives index 2, the entry to erase.
    state.modal_stack.erase(std::next(it).base());
    if (state.modal_stack.empty() && state.modal_mouse_hook != 0) {
      minwin::UnhookWindowsHookEx(state.modal_mouse_hook);
      state.modal_mouse_hook = 0;
    }
    return true;
  }
  return false;
}

void QorWindow::SetTooltipText(const char* text) {
  has_tooltip_ = text != nullptr;
  tooltip_text_ = text != nullptr ? text : "";
}

void QorWindow::DropTooltip() {
  // WM_DESTROY and the destructor both call this; the cleared flag makes the second call do
  // nothing.
  if (!has_tooltip_) return;
  // The tool is found by its owner and id, so these must be the values SendChildTooltip
  // registered: the parent's handle and this window's own.
  minwin::TOOLINFOA tool = ToolRecord(0, tooltip_owner_, handle_, nullptr, nullptr);
  tool.uFlags = minwin::TTF_IDISHWND;
  SendTool(minwin::TTM_DELTOOLA, &tool);
  SetTooltipText(nullptr);
}

void QorWindow::SendChildTooltip(QorWindow* child, const char* text, uint32_t message) {
  if (child == nullptr) return;
  // The child keeps its own copy and the record points to that, so callers may pass a local
  // buffer. The owner's handle is stored too, because DropTooltip needs it to name the same tool.
  child->SetTooltipText(text);
  child->tooltip_owner_ = handle_;
  minwin::TOOLINFOA tool =
      ToolRecord(minwin::TTF_IDISHWND, handle_, child->handle_, module_, child->TooltipText());
  SendTool(message, &tool);
}

void QorWindow::AddTooltip(QorWindow* child, const char* text) { SendChildTooltip(child, text, minwin::TTM_ADDTOOLA); }

void QorWindow::AddTooltipFromResource(QorWindow* child, uint32_t string_id) {
  char buffer[kTooltipTextSize] = {};
  // Text longer than 255 characters is cut to fit the buffer with its terminator.
  LoadDialogString(string_id, buffer, static_cast<int32_t>(sizeof buffer));
  AddTooltip(child, buffer);
}

void QorWindow::AddTooltipFromTextRef(QorWindow* child, TextRef ref) {
  const std::string text = LoadAppTextRef(ref);
  if (text.empty()) return;
  AddTooltip(child, text.c_str());
}

void QorWindow::UpdateTooltip(QorWindow* child, const char* text) {
  SendChildTooltip(child, text, minwin::TTM_UPDATETIPTEXTA);
}

void QorWindow::UpdateTooltipFromTextRef(QorWindow* child, TextRef ref) {
  const std::string text = LoadAppTextRef(ref);
  // Empty text leaves the present tooltip as it is.
  if (text.empty()) return;
  UpdateTooltip(child, text.c_str());
}

void QorWindow::AddTooltipRect(const RECT& rect, uint64_t tool_id, const char* text) {
  // The tool is an area of this window, known by tool_id instead of a window handle. It is not
  // recorded in the object, so DropTooltip does not remove it; RemoveTooltipRect with the same id
  // does.
  minwin::TOOLINFOA tool = ToolRecord(0, handle_, tool_id, module_, text);
  tool.rect = rect;
  SendTool(minwin::TTM_ADDTOOLA, &tool);
}

void QorWindow::AddTooltipRectFromResource(const RECT& rect, uint64_t tool_id, uint32_t string_id) {
  char buffer[kTooltipTextSize] = {};
  LoadDialogString(string_id, buffer, static_cast<int32_t>(sizeof buffer));
  AddTooltipRect(rect, tool_id, buffer);
}

void QorWindow::AddTooltipRectFromTextRef(const RECT& rect, uint64_t tool_id, TextRef ref) {
  const std::string text = LoadAppTextRef(ref);
  if (text.empty()) return;
  AddTooltipRect(rect, tool_id, text.c_str());
}

void QorWindow::RemoveTooltipRect(uint64_t tool_id) {
  minwin::TOOLINFOA tool = ToolRecord(0, handle_, tool_id, nullptr, nullptr);
  SendTool(minwin::TTM_DELTOOLA, &tool);
}

// The stored pointer is looked up in the registry before it is used, so a deleted object gives
// null instead of a dangling pointer.
QorWindow* QorWindow::FromHandle(HWND handle) {
  auto* object = reinterpret_cast<QorWindow*>(minwin::GetWindowLongPtrA(handle, 0));
  if (object == nullptr || Toolkit().window_registry.count(object) == 0) return nullptr;
  return object;
}

LRESULT QorWindow::SharedWindowProc(HWND handle, uint32_t message, WPARAM wParam, LPARAM lParam) {
  ToolkitState& state = Toolkit();
  auto* object = reinterpret_cast<QorWindow*>(minwin::GetWindowLongPtrA(handle, 0));
  // A stored pointer that is not in the registry belongs to a deleted object and must not be
  // followed. WM_CREATE has to pass, since it is the message that registers the object.
  if (message != minwin::WM_CREATE && message != minwin::WM_NCCREATE && message != kWm220 && object != nullptr &&
      state.window_registry.count(object) == 0) {
    return minwin::DefWindowProcA(handle, message, wParam, lParam);
  }
  switch (message) {
    case minwin::WM_CREATE: {
      const auto* create = reinterpret_cast<const minwin::CREATESTRUCTA*>(lParam);
      QorWindow* created = nullptr;
      if (create != nullptr && create->lpCreateParams != nullptr) {
        // lpCreateParams is the address of Create's local pointer, so one dereference gives the
        // object.
        created = *static_cast<QorWindow* const*>(create->lpCreateParams);
      }
      if (created == nullptr) return minwin::DefWindowProcA(handle, message, wParam, lParam);
      // Registered and stored before the object's own WM_CREATE handling, so that messages sent to
      // this window during that handling already reach the object.
      state.window_registry.insert(created);
      minwin::SetWindowLongPtrA(handle, 0, reinterpret_cast<minwin::LONG_PTR>(created));
      const HDC dc = minwin::GetDC(handle);
      // Blackens the client area until the first real paint. The size is still the constructor's
      // estimate, because WM_SIZE cannot update the object before its pointer is stored.
      minwin::PatBlt(dc, 0, 0, created->client_width_, created->client_height_, minwin::BLACKNESS);
      minwin::ReleaseDC(handle, dc);
      // Set here rather than waiting for CreateWindowExA to return, so the WM_CREATE handler can
      // already use the handle, for instance as the parent of its own controls.
      created->handle_ = handle;
      return created->WindowProc(message, wParam, lParam);
    }
    case minwin::WM_DESTROY: {
      if (object == nullptr) return minwin::DefWindowProcA(handle, message, wParam, lParam);
      const LRESULT result = object->WindowProc(message, wParam, lParam);
      // The procedure may have deleted the object.
      if (state.window_registry.count(object) != 0) object->DropTooltip();
      return result;
    }
    case minwin::WM_MOVE:
      if (object != nullptr) {
        object->x_ = static_cast<int32_t>(lParam & 0xFFFF);
        object->y_ = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
      }
      break;
    case minwin::WM_SIZE:
      if (object != nullptr) {
        object->client_width_ = static_cast<int32_t>(lParam & 0xFFFF);
        object->client_height_ = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
      }
      break;
    // Activation concerns the whole application, so it goes to the application object whichever
    // window received it.
    case minwin::WM_ACTIVATEAPP:
      if (state.application == nullptr) return minwin::DefWindowProcA(handle, message, wParam, lParam);
      return state.application->WindowProc(message, wParam, lParam);
    case minwin::WM_SYSCOMMAND: {
      if (object == nullptr) break;
      // The system uses the low four bits itself, so they are masked off: 0xF012, sent when the
      // caption is dragged, becomes 0xF010 and is matched as a move.
      const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
      const uint32_t flags = object->window_flags_;
      // Restoring is refused according to the present state: an iconic window stays iconic under
      // kRefuseMinimise, and a zoomed one stays zoomed under kRefuseMaximise. Other commands go on
      // to the object.
      if ((command == kSysSize && (flags & kRefuseSize) != 0) || (command == kSysMove && (flags & kRefuseMove) != 0) ||
          (command == kSysMinimize && (flags & kRefuseMinimise) != 0) ||
          (command == kSysMaximize && (flags & kRefuseMaximise) != 0) ||
          (command == kSysRestore && (((flags & kRefuseMinimise) != 0 && minwin::IsIconic(handle)) ||
                                      ((flags & kRefuseMaximise) != 0 && minwin::IsZoomed(handle))))) {
        return 0;
      }
      break;
    }
    case minwin::WM_NCLBUTTONDBLCLK:
      if (object == nullptr) return 0;
      if (wParam != kWmCaptionHit) return minwin::DefWindowProcA(handle, message, wParam, lParam);
      // Stops a double click on the caption from restoring a window whose flags fix it in its
      // zoomed or iconic state. In the normal state the default handling turns the click into
      // WM_SYSCOMMAND, where a refused maximise is caught.
      if (((object->window_flags_ & kRefuseMaximise) != 0 && minwin::IsZoomed(handle)) ||
          ((object->window_flags_ & kRefuseMinimise) != 0 && minwin::IsIconic(handle))) {
        return 0;
      }
      break;
    default:
      break;
  }
  // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no stored object and get
  // default handling.
  if (object == nullptr) return minwin::DefWindowProcA(handle, message, wParam, lParam);
  return object->WindowProc(message, wParam, lParam);
}

// ---- Free functions ----

minwin::POINT PositionInParent(const QorWindow& window) {
  RECT rect{};
  minwin::GetWindowRect(window.Handle(), &rect);
  minwin::POINT corner{rect.left, rect.top};
  // Without a parent the corner stays in screen coordinates.
  if (window.Parent() != nullptr) minwin::ScreenToClient(window.Parent()->Handle(), &corner);
  return corner;
}

void CaptureMouse(HWND handle) { minwin::SetCapture(handle); }

HWND TopModalWindowHandle() {
  const ToolkitState& state = Toolkit();
  if (state.modal_stack.empty()) return 0;
  return state.modal_stack.back()->handle;
}

// True means there was nothing to cancel. False means a window was asked to cancel, not that it
// has closed. The window with the mouse capture is asked before the top modal one.
bool CancelModalState() {
  HWND target = minwin::GetCapture();
  if (target == 0) target = TopModalWindowHandle();
  if (target == 0) return true;
  minwin::SendMessageA(target, kCancelModeMessage, 0, 0);
  return false;
}

void CreateTooltipControl(QorWindow* application, uint32_t delay_ms) {
  ToolkitState& state = Toolkit();
  if (state.tooltip_control != 0 || application == nullptr) return;
  const HWND control = minwin::CreateWindowExA(
      0, StartupText(StartupAssetId::kTooltipClassName), nullptr, kToolTipAlways, minwin::CW_USEDEFAULT,
      minwin::CW_USEDEFAULT, minwin::CW_USEDEFAULT, minwin::CW_USEDEFAULT, application->Handle(), 0,
      application->Module(), nullptr);
  // On failure the state is unchanged, so a later call can try again; the hook is installed only
  // once there is a control to relay to.
  if (control == 0) return;
  state.tooltip_control = control;
  minwin::SendMessageA(control, minwin::TTM_ACTIVATE, 1, 0);
  minwin::SendMessageA(control, minwin::TTM_SETDELAYTIME, minwin::TTDT_AUTOMATIC, delay_ms);
  state.tooltip_message_hook = minwin::SetWindowsHookExA(minwin::WH_GETMESSAGE, &TooltipMessageHook, nullptr, 0);
}

// Removes the hook and forgets the control. The native control is owned by the application's
// window and is destroyed with it.
void DestroyTooltipControl() {
  ToolkitState& state = Toolkit();
  if (state.tooltip_message_hook != 0) minwin::UnhookWindowsHookEx(state.tooltip_message_hook);
  state.tooltip_message_hook = 0;
  state.tooltip_control = 0;
}

int32_t LoadDialogString(uint32_t string_id, char* buffer, int32_t length) {
  return minwin::LoadStringA(Toolkit().dialog_text_module, string_id, buffer, length);
}

// Draws the shadow first so that the text covers it. With an offset of 2, a rectangle (10, 10,
// 110, 30) has its shadow in (12, 12, 112, 32); the size is the same, so both lines break and
// align alike. The dc keeps the text colour and the transparent mode afterwards.
void DrawShadowedText(HDC dc, const char* text, RECT rect, uint32_t text_colour, uint32_t shadow_colour,
                      uint32_t format, int32_t shadow_offset, int32_t length) {
  minwin::SetTextColor(dc, shadow_colour);
  minwin::SetBkMode(dc, minwin::TRANSPARENT);
  RECT shadow = rect;
  shadow.left += shadow_offset;
  shadow.right += shadow_offset;
  shadow.top += shadow_offset;
  shadow.bottom += shadow_offset;
  minwin::DrawTextA(dc, text, length, &shadow, format);
  minwin::SetTextColor(dc, text_colour);
  minwin::DrawTextA(dc, text, length, &rect, format);
}

// Takes the palette over: on a palette device it may be deleted and replaced by a blended copy, so
// callers must go on with game_palette in the state, not with their old handle. Answers -1 for a
// null palette on such a device, 0 on a device without palettes, and otherwise the result of
// RealizePalette.
int32_t RealizeGamePalette(HDC dc, HPALETTE palette) {
  ToolkitState& state = Toolkit();
  const int32_t colours = minwin::GetDeviceCaps(dc, minwin::NUMCOLORS);
  // Before a different palette comes in, the dc gets its former one back, because a palette must
  // not be deleted while it is selected.
  if (state.displaced_palette != 0 && palette != state.game_palette) {
    minwin::SelectPalette(dc, state.displaced_palette, 0);
    minwin::RealizePalette(dc);
    state.displaced_palette = 0;
    if (state.game_palette != 0) minwin::DeleteObject(state.game_palette);
    state.game_palette = 0;
  }
  if ((minwin::GetDeviceCaps(dc, minwin::RASTERCAPS) & kRcPalette) == 0) {
    // Without a hardware palette there is nothing to realize; the handle is only remembered for
    // painting code to select.
    state.game_palette = palette;
    return 0;
  }
  if (palette == 0) return -1;
  // The system colours sit half at each end of the table. With 20 of them, half is 10 and upper is
  // 246, so entries 0 to 9 and 246 to 255 come from the system and 10 to 245 from the game.
  const int32_t half = colours / 2;
  const int32_t upper = 256 - half;
  minwin::SetSystemPaletteUse(dc, minwin::SYSPAL_NOSTATIC);
  minwin::SetSystemPaletteUse(dc, minwin::SYSPAL_STATIC);
  minwin::PALETTEENTRY entries[256] = {};
  minwin::PALETTEENTRY system[256] = {};
  minwin::GetPaletteEntries(palette, 0, 256, entries);
  minwin::GetSystemPaletteEntries(dc, 0, 256, system);
  HPALETTE chosen = palette;
  if (colours >= 2) {
    for (int32_t i = 0; i < 256; ++i) {
      if (i < half || i >= upper) {
        entries[i] = system[i];
        entries[i].peFlags = 0;
      } else {
        // Gives the colour a slot of its own instead of merging it with an equal system colour,
        // which would shift the indices that images rely on.
        entries[i].peFlags = minwin::PC_NOCOLLAPSE;
      }
    }
  }
  minwin::LOGPALETTE one{};
  one.palVersion = 0x300;
  // LOGPALETTE has room for one entry, so the palette is created with one, grown to 256 and then
  // filled. The passed palette is deleted only after the growth succeeds; otherwise it stays in
  // use as it is.
  one.palNumEntries = 1;
  const HPALETTE made = minwin::CreatePalette(&one);
  if (made != 0 && minwin::ResizePalette(made, 256) != 0) {
    minwin::SetPaletteEntries(made, 0, 256, entries);
    minwin::DeleteObject(palette);
    chosen = made;
  } else if (made != 0) {
    minwin::DeleteObject(made);
  }
  state.game_palette = chosen;
  if (state.displaced_palette != 0) minwin::DeleteObject(state.displaced_palette);
  // Keeps the palette that was in the dc, so it can be selected again before the game's palette is
  // deleted.
  state.displaced_palette = minwin::SelectPalette(dc, state.game_palette, 0);
  const int32_t result = static_cast<int32_t>(minwin::RealizePalette(dc));
  state.last_realized_palette = chosen;
  return result;
}

// Needs the dc the game palette is selected into. The former palette goes back first, since the
// game's one must be out of the dc before it is deleted. A second call finds both handles zero and
// does nothing.
void ReleaseGamePalette(HDC dc) {
  ToolkitState& state = Toolkit();
  if (state.displaced_palette != 0) {
    minwin::SelectPalette(dc, state.displaced_palette, 0);
    minwin::RealizePalette(dc);
    state.displaced_palette = 0;
  }
  if (state.game_palette != 0) minwin::DeleteObject(state.game_palette);
  state.game_palette = 0;
}

}  // namespace qor::ui
