/*
 * Reads the mouse and display capabilities from the window layer, compares them with the caller's
 * minimums and shows one error box when a need is not met. CheckDisplayRequirements only feeds
 * ReadDisplayCaps into CheckDisplayRequirementsOn, which can thus also judge capabilities the
 * caller supplies. The texts and the driver name come from the start-up asset store.
 */
#include "ui/toolkit/display_check.h"

#include "minwin/device_context.h"
#include "minwin/process_services.h"
#include "minwin/user_services.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::ui {

namespace {

constexpr uint32_t kSystemModal = 0x1000;
constexpr uint32_t kTrueColourCount = 16777216;

}  // namespace

DisplayCaps ReadDisplayCaps() {
  DisplayCaps caps;
  caps.mouse_present = minwin::GetSystemMetrics(minwin::SM_MOUSEPRESENT) != 0;
  // A missing mouse fails the check by itself, so the display is not queried and its fields stay
  // 0.
  if (!caps.mouse_present) return caps;
  const minwin::HDC dc = minwin::CreateDCA(StartupText(StartupAssetId::kDisplayDriverName), nullptr, nullptr, nullptr);
  caps.width = minwin::GetDeviceCaps(dc, minwin::HORZRES);
  caps.height = minwin::GetDeviceCaps(dc, minwin::VERTRES);
  caps.planes = minwin::GetDeviceCaps(dc, minwin::PLANES);
  caps.bits_per_pixel = minwin::GetDeviceCaps(dc, minwin::BITSPIXEL);
  if (dc != 0) minwin::DeleteDC(dc);
  return caps;
}

uint32_t DisplayColourCount(int32_t planes, int32_t bits_per_pixel) {
  // The remainder keeps the shift below 32, where shifting a 32-bit value is defined. One plane of
  // 8 bits gives 1 << 8 = 256; 32 bits gives shift 0 and so the fixed count.
  const uint32_t shift = static_cast<uint32_t>(planes * bits_per_pixel) % 32;
  return shift == 0 ? kTrueColourCount : uint32_t{1} << shift;
}

int32_t CheckDisplayRequirements(minwin::HINSTANCE previous, int32_t min_width, int32_t min_height,
                                 uint32_t min_colours) {
  return CheckDisplayRequirementsOn(ReadDisplayCaps(), previous, min_width, min_height, min_colours);
}

int32_t CheckDisplayRequirementsOn(const DisplayCaps& caps, minwin::HINSTANCE previous, int32_t min_width,
                                   int32_t min_height, uint32_t min_colours) {
  const char* message = nullptr;
  // The order of the tests picks the message when several needs fail.
  if (!caps.mouse_present) {
    message = StartupText(StartupAssetId::kNoMouseMessage);
  } else if (caps.width < min_width || caps.height < min_height ||
             DisplayColourCount(caps.planes, caps.bits_per_pixel) < min_colours) {
    message = StartupText(StartupAssetId::kDisplayTooSmallMessage);
  } else if (previous != nullptr) {
    message = StartupText(StartupAssetId::kAlreadyRunningMessage);
  } else {
    return 1;
  }
  ShowErrorBox(message, nullptr);
  return 0;
}

void ShowErrorBox(const char* text, const char* caption) {
  minwin::MessageBeep(minwin::MB_ICONHAND);
  minwin::MessageBoxA(0, text, caption, minwin::MB_ICONHAND | kSystemModal);
}

}  // namespace qor::ui
