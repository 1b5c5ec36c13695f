// What the program adds to the shell that its lower layers cannot reach themselves: the application
// window's movies through the video manager.
#pragma once

#include <memory>

#include "app/shell_extensions.h"

namespace qor::program {

class ProgramExtensions final : public app::ShellExtensions {
 public:
  std::unique_ptr<app::MovieService> CreateMovieService(app::QorvessanApplication& application) override;
};

}  // namespace qor::program
