// The hook chains and their entry points.
#include "minwin/message_hook.h"

#include "minwin/window_manager.h"

namespace qor::minwin {

// Keeps one linked chain of hooks per kind, newest first, and runs their procedures. Add puts a
// record at the head, CallFirstHook starts at the newest live one, and a procedure reaches the
// older ones through CallNextHookEx. Unhooked records are skipped but stay linked, so a removed
// hook still leads on to the next.
Hook* HookChains::Add(INT kind, HOOKPROC proc, HINSTANCE module) {
  if (kind < 0 || kind >= kKinds || proc == nullptr) return nullptr;
  auto hook = std::make_unique<Hook>();
  hook->kind = kind;
  hook->proc = proc;
  hook->module = module;
  hook->next = heads_[static_cast<size_t>(kind)];
  heads_[static_cast<size_t>(kind)] = hook.get();
  records_.push_back(std::move(hook));
  return records_.back().get();
}

// Compares addresses without following the handle. Removed records are found too, so unhooking
// twice answers TRUE both times.
Hook* HookChains::Find(HHOOK handle) const {
  for (const auto& record : records_) {
    if (reinterpret_cast<HHOOK>(record.get()) == handle) return record.get();
  }
  return nullptr;
}

Hook* HookChains::FirstLive(INT kind) const {
  if (kind < 0 || kind >= kKinds) return nullptr;
  Hook* hook = heads_[static_cast<size_t>(kind)];
  while (hook != nullptr && hook->removed) hook = hook->next;
  return hook;
}

LRESULT CallHook(Hook* hook, INT code, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  if (hook == nullptr || manager == nullptr) return 0;
  // Saved because hook calls nest: if A passes on to B, current is B during that call and A again
  // after it.
  Hook* previous = manager->hooks.current;
  manager->hooks.current = hook;
  const LRESULT result = hook->proc(code, wParam, lParam);
  manager->hooks.current = previous;
  return result;
}

LRESULT CallFirstHook(INT kind, INT code, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? CallHook(manager->hooks.FirstLive(kind), code, wParam, lParam) : 0;
}

HHOOK SetWindowsHookExA(INT kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
  (void)thread_id;  // one UI thread: every hook is the thread's
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  return reinterpret_cast<HHOOK>(manager->hooks.Add(kind, proc, module));
}

BOOL UnhookWindowsHookEx(HHOOK handle) {
  WindowManager* manager = CurrentWindowManager();
  Hook* hook = manager != nullptr ? manager->hooks.Find(handle) : nullptr;
  if (hook == nullptr) return FALSE;
  hook->removed = true;
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK handle, INT code, WPARAM wParam, LPARAM lParam) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return 0;
  // A nonzero handle that no record matches answers 0; it does not fall back on the running hook.
  Hook* from = handle != 0 ? manager->hooks.Find(handle) : manager->hooks.current;
  if (from == nullptr) return 0;
  Hook* next = from->next;
  while (next != nullptr && next->removed) next = next->next;
  return CallHook(next, code, wParam, lParam);
}

}  // namespace qor::minwin
