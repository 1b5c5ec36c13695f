// The application object: the application window over QorApp, made by the native host with the start
// flags and the command line, holding the DirectDraw host and the native host it came from.
#pragma once

#include <cstdint>
#include <string>

#include "ui/toolkit/direct_draw_host.h"
#include "ui/toolkit/qor_app.h"

namespace qor::app {

class NativeHost;

// Start flags.
inline constexpr int32_t kStartWindowed = 0x1;
inline constexpr int32_t kStartAlways = 0x10;
inline constexpr int32_t kStartLanSwitch = 0x100;

class QorvessanApplication : public ui::QorApp {
 public:
  QorvessanApplication(minwin::HINSTANCE instance, int32_t start_flags, std::string command_line,
                       ui::DirectDrawHost* direct_draw, NativeHost* host, ui::AppResources* resources);
  // Ends the LAN link and deletes the game flow.
  ~QorvessanApplication() override;

  // The interactive run: the window opens and messages are pumped until WM_QUIT, whose code is answered.
  int32_t Run(int32_t show_mode);
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override;

  int32_t StartFlags() const { return start_flags_; }
  const std::string& CommandLine() const { return command_line_; }
  NativeHost* Host() const { return host_; }
  ui::DirectDrawHost* DirectDraw() const { return direct_draw_; }

 private:
  int32_t start_flags_ = 0;
  std::string command_line_;
  ui::DirectDrawHost* direct_draw_ = nullptr;
  NativeHost* host_ = nullptr;
};

// The headless match runner (QOR_SIM); its exit code.
int32_t QorSimRun(QorvessanApplication& application);

}  // namespace qor::app
