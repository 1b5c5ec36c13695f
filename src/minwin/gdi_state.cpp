// The live set behind every GDI handle check, and the release of what a window manager's GDI still holds.
#include "minwin/gdi_state.h"

#include <vector>

#include "minwin/device_context.h"
#include "minwin/window_manager.h"

namespace qor::minwin::mwgdi {

GdiState::~GdiState() {
  // Objects hold one another only as plain pointers that no destructor follows, so any order will do.
  const std::vector<HGDIOBJ> remaining(live.begin(), live.end());
  live.clear();
  for (const HGDIOBJ handle : remaining) delete reinterpret_cast<Object*>(handle);
}

GdiState* CurrentGdi() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->gdi.get() : nullptr;
}

bool IsLiveObject(HGDIOBJ handle, ObjectKind kind) {
  if (handle == 0) return false;
  const GdiState* gdi = CurrentGdi();
  if (gdi == nullptr || !gdi->live.contains(handle)) return false;
  return reinterpret_cast<const Object*>(handle)->kind == kind;
}

Dc* CheckDc(HDC handle) { return LookupObject<Dc>(handle); }

void RegisterObject(Object* object) {
  if (GdiState* gdi = CurrentGdi()) gdi->live.insert(HandleOf(object));
}

void UnregisterObject(Object* object) {
  if (GdiState* gdi = CurrentGdi()) gdi->live.erase(HandleOf(object));
}

Object* AdoptObject(std::unique_ptr<Object> object) {
  if (CurrentGdi() == nullptr) return nullptr;
  RegisterObject(object.get());
  return object.release();
}

}  // namespace qor::minwin::mwgdi
