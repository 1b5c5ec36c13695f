// What the program adds to the shell that its lower layers cannot reach themselves: the application
// window's movies through the video manager, and the LAN session.
#pragma once

#include <memory>

#include "app/shell_extensions.h"

namespace qor::program {

class ProgramExtensions final : public app::ShellExtensions {
 public:
  std::unique_ptr<app::MovieService> CreateMovieService(app::QorvessanApplication& application) override;
  // The LAN session, its checkpoints under the application's saved-games folder.
  std::unique_ptr<app::LanSession> CreateLanSession() override;
};

}  // namespace qor::program
