// The program's shell extensions: the application window's movies go through the video manager.
#include "program/program_extensions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "app/qorvessan_application.h"
#include "media/video/smacker_movie.h"
#include "media/video/smacker_test_movies.h"
#include "minwin/config_store.h"
#include "minwin/host_audio_output.h"
#include "support/app_window_fixture.h"
#include "support/smacker_encoder.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/video/movie_window.h"
#include "ui/video/video_manager.h"

namespace qor::program {
namespace {

// Writes a short movie under the start-up value's file name into the folder.
void WriteMovie(const std::filesystem::path& folder, ui::StartupAssetId file) {
  const auto bytes = test::EncodeSmacker(media::smacker_test::PlainMovie(3));
  std::ofstream out(folder / ui::StartupText(file), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ProgramExtensions, TheOpeningMoviesPlayInVideoMovieWindowsAndEachEndMovesThePhasesOnToTheMainMenu) {
  ProgramExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  const std::filesystem::path folder = std::filesystem::path(fixture.toolkit().folder()) / "movies";
  std::filesystem::create_directories(folder);
  WriteMovie(folder, ui::StartupAssetId::kMovieFile000);
  WriteMovie(folder, ui::StartupAssetId::kMovieFile001);
  fixture.toolkit().store().SetRegistryValue(ui::StartupText(ui::StartupAssetId::kTooBigLocationName),
                                             minwin::RegistryValue{os::REG_SZ, folder.string(), 0});
  media::InstallSmackerDcHooks(&minwin::MovieGetDC, &minwin::MovieReleaseDC);
  fixture.Open();
  app::QorvessanApplication& application = fixture.application();
  std::set<int32_t> movies_seen;
  bool played = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (application.GetUiPhase() != app::kPhaseMainMenu && std::chrono::steady_clock::now() < deadline) {
    if (const auto* movie = dynamic_cast<const ui::MovieWindow*>(application.MovieWindow())) {
      movies_seen.insert(movie->movie_id());
    }
    played = played || ui::IsVideoPlaying() != 0;
    fixture.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(application.GetUiPhase(), app::kPhaseMainMenu);
  EXPECT_EQ(movies_seen, (std::set<int32_t>{101, 102}));
  EXPECT_TRUE(played);
  media::InstallSmackerDcHooks(nullptr, nullptr);
}

}  // namespace
}  // namespace qor::program
