// The window an AVI movie would play in, through MCI commands. The platform answers every MCI and AVI
// file call with a failure, so its creation always fails; it is kept for the manager's second kind.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/toolkit/qor_window.h"

namespace qor::ui {

class VideoWindow : public QorWindow {
 public:
  VideoWindow(const char* path, HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
              QorWindow* parent, int32_t autoplay);
  ~VideoWindow() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  uint32_t device() const { return device_; }

 private:
  // Closes what is open under the path and under the AVI device type, then opens that type.
  bool IsAviDeviceReady();
  void CloseDevicesByName();
  LRESULT OnCreate();

  std::string path_;
  uint32_t device_ = 0;
  int32_t autoplay_ = 1;
};

}  // namespace qor::ui
