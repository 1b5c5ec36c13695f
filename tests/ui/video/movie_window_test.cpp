// Movie windows through the real window layer: a movie played to its end, skipped by Esc or the left
// button, by keys and by the skip command, one that does not open, and each completing once.
#include "ui/video/movie_window.h"

#include <gtest/gtest.h>

#include "media/video/smacker_test_movies.h"
#include "minwin/audio_mixer.h"
#include "minwin/gdi_state.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"
#include "minwin/window_paint.h"
#include "os/file_path.h"
#include "ui/toolkit/text_scroll_field.h"
#include "ui/video/movie_fixture.h"
#include "ui/video/smacker_window.h"
#include "ui/video/video_window.h"

namespace qor::ui {
namespace {

using namespace movie_test;
using media::smacker_test::PlainMovie;
using Callback = std::tuple<int32_t, uint16_t, int32_t>;
using Received = std::tuple<uint32_t, WPARAM, LPARAM>;

// Runs movie windows, the video manager and its player windows on real messages, and checks what
// reaches the parent and the callback. A typical test writes a movie, sets the clock's step, opens
// a window and pumps until kCloseChildMessage arrives. A step of 100 lets the movie run out; a
// step of 0 holds it after its first frame, so that a key, a command or a stop is what ends it.
// The player reports 0x402 for the end, 0x403 for a failed open and 0x404 for a skip, and the
// movie window turns these into one completion.
class MovieWindowTest : public MovieFixture {};

TEST_F(MovieWindowTest, AMoviePlayedToItsEndPostsItsEndOnceAndCompletesOnce) {
  WriteMovie(101, PlainMovie(4));
  g_clock_step = 100;  // every frame is due when it is looked at
  CountingMovieWindow& window = OpenMovieWindow(101);
  EXPECT_EQ(window.Id(), kMovieDoneCode);
  EXPECT_EQ(IsVideoPlaying(), 1);
  ASSERT_NE(video_->smacker_window(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(kCloseChildMessage) > 0; }));
  // Completion has already been seen; pumping on gives a second end message or callback the chance
  // to show up in the counts.
  PumpFor(30);
  EXPECT_EQ(window.seen[0], 1) << "0x402 once";
  EXPECT_EQ(window.seen[2], 0);
  EXPECT_EQ(parent_->received, (std::vector<Received>{{kCloseChildMessage, 15, 101}}));
  // The callback's first value tells how the movie ended: 0 here, kCloseChildMessage when it was
  // skipped. The message to the parent is the same in both cases.
  EXPECT_EQ(callbacks_, (std::vector<Callback>{{0, 15, 101}}));
  EXPECT_EQ(IsVideoPlaying(), 0);
  EXPECT_EQ(video_->smacker_window(), nullptr);
  EXPECT_TRUE(boxes_.shown.empty());
  // A key or the skip command after the end finds the movie done.
  minwin::SendMessageA(window.Handle(), minwin::WM_KEYDOWN, 'A', 0);
  minwin::SendMessageA(window.Handle(), minwin::WM_KEYDOWN, minwin::VK_ESCAPE, 0);
  minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kMovieSkipCommand, 0);
  PumpFor(10);
  EXPECT_EQ(parent_->Count(kCloseChildMessage), 1);
  EXPECT_EQ(callbacks_.size(), 1u);
}

TEST_F(MovieWindowTest, EscOrTheLeftButtonHeldWhileAFrameIsNotDueSkipsTheMovie) {
  for (int32_t key : {minwin::VK_ESCAPE, minwin::VK_LBUTTON}) {
    SCOPED_TRACE(key);
    // Both keys run on one fixture, so the records of the first pass are emptied before the
    // second.
    parent_->received.clear();
    callbacks_.clear();
    WriteMovie(112, PlainMovie(6));
    g_clock_step = 0;  // after the first frame nothing falls due
    // This sets the key's state and sends no key message, so the skip has to come from the player
    // looking at the keys while it waits for a frame.
    toolkit_.manager().input.key_down[static_cast<size_t>(key)] = 1;
    CountingMovieWindow& window = OpenMovieWindow(112);
    ASSERT_TRUE(PumpUntil([&] { return parent_->Count(kCloseChildMessage) > 0; }));
    // Released before the next pass, which must see its own key alone.
    toolkit_.manager().input.key_down[static_cast<size_t>(key)] = 0;
    PumpFor(30);
    EXPECT_EQ(window.seen[2], 1) << "0x404 once";
    EXPECT_EQ(window.seen[0], 0);
    EXPECT_EQ(parent_->received, (std::vector<Received>{{kCloseChildMessage, 15, 112}}));
    EXPECT_EQ(callbacks_, (std::vector<Callback>{{kCloseChildMessage, 15, 112}}));
    // OpenMovieWindow constructs the new window before its assignment destroys the old one, so the
    // old one is removed here to keep the two passes apart.
    movie_.reset();
  }
}

TEST_F(MovieWindowTest, KeysSkipMoviesButOneHundredTwelveAndThirteenWhichTakeOnlyEscAndTheCommand) {
  // Movies 101 and 116 end on an ordinary key. Movies 112 and 113 ignore 'A' and the space bar but
  // end on Esc, and the cases that do not skip go on to try the command.
  const struct {
    int32_t id;
    WPARAM key;
    bool skips;
  } cases[] = {{101, 'A', true}, {116, minwin::VK_RETURN, true}, {112, 'A', false}, {113, ' ', false},
               {113, minwin::VK_ESCAPE, true}, {112, minwin::VK_ESCAPE, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    parent_->received.clear();
    callbacks_.clear();
    WriteMovie(c.id, PlainMovie(4));
    g_clock_step = 0;
    CountingMovieWindow& window = OpenMovieWindow(c.id);
    minwin::SendMessageA(window.Handle(), minwin::WM_KEYDOWN, c.key, 0);
    PumpFor(20);
    if (c.skips) {
      EXPECT_EQ(parent_->received, (std::vector<Received>{{kCloseChildMessage, 15, static_cast<LPARAM>(c.id)}}));
      EXPECT_EQ(callbacks_, (std::vector<Callback>{{kCloseChildMessage, 15, c.id}}));
      EXPECT_EQ(IsVideoPlaying(), 0);
      continue;
    }
    // The key left the movie running and nothing was posted, so the completion below can come from
    // the command alone.
    EXPECT_TRUE(parent_->received.empty());
    EXPECT_EQ(IsVideoPlaying(), 1);
    minwin::SendMessageA(window.Handle(), minwin::WM_COMMAND, kMovieSkipCommand, 0);
    PumpFor(20);
    EXPECT_EQ(parent_->received, (std::vector<Received>{{kCloseChildMessage, 15, static_cast<LPARAM>(c.id)}}));
    EXPECT_TRUE(callbacks_.empty()) << "the command calls no callback";
    movie_.reset();
  }
}

TEST_F(MovieWindowTest, AnIdOutsideTheTableShowsTheBoxPostsTheFailureAndEndsWithCodeZero) {
  SetFolder(dir_.path().string());
  CountingMovieWindow& window = OpenMovieWindow(99);
  ASSERT_NE(window.path(), nullptr);
  // Id 99 has no file name, so the path is the folder and its separator with nothing after it.
  EXPECT_EQ(std::string(window.path()), dir_.path().string() + "\\");
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(kCloseChildMessage) > 0; }));
  PumpFor(10);
  EXPECT_EQ(window.seen[1], 1) << "0x403";
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "Movie file not found");
  EXPECT_EQ(boxes_.shown[0].text, dir_.path().string() + "\\");
  EXPECT_EQ(boxes_.shown[0].flags, 0x10u);
  // A failed open gives the callback the same 0 as a movie played to its end; the message box and
  // the 0x403 are what set it apart.
  EXPECT_EQ(callbacks_, (std::vector<Callback>{{0, 15, 99}}));
  EXPECT_EQ(parent_->Count(kCloseChildMessage), 1);
}

TEST_F(MovieWindowTest, ACaptionIsShownInATextFieldUnderThePicture) {
  WriteMovie(106, PlainMovie(3));
  g_clock_step = 0;
  MovieWindow window(106, nullptr, nullptr, 0, 0, 640, 480, parent_.get(), "The fleet arrives at Ororo.");
  ASSERT_TRUE(window.Create(false));
  auto* field = dynamic_cast<TextScrollField*>(window.Children().Find(kMovieCaptionFieldId));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text, "The fleet arrives at Ororo.");
  EXPECT_EQ(field->text_colour, 0x02FFFFFFu);
  EXPECT_EQ(field->X(), 4);
  // The field covers rows 404 to 473, which keeps it inside the 480-line window.
  EXPECT_EQ(field->Y(), 404);
  EXPECT_EQ(field->QorWindow::Width(), 580);
  EXPECT_EQ(field->Height(), 70);
  EXPECT_EQ(IsVideoPlaying(), 1);
  MovieWindow plain(106, nullptr, nullptr, 0, 0, 640, 480, parent_.get(), "");
  ASSERT_TRUE(plain.Create(false));
  // An empty caption makes no field at all, not an empty one.
  EXPECT_EQ(plain.Children().Size(), 0u);
}

TEST_F(MovieWindowTest, MoviePathsJoinTheFolderValueAndTheFileNameOrFallBackToTheName) {
  {
    // Neither window in this block is created, so the path is already worked out by the
    // constructor. The block ends before the folder value is set.
    MovieWindow bare(104, nullptr, nullptr, 0, 0, 640, 480, parent_.get(), nullptr);
    ASSERT_NE(bare.path(), nullptr);
    EXPECT_EQ(std::string(bare.path()), "M104.SMK") << "no folder value";
    // Id 117 is one past the sixteen ids the fixture names. With neither a folder nor a file name
    // the path is null, unlike id 99 above, which still had the folder.
    MovieWindow none(117, nullptr, nullptr, 0, 0, 640, 480, parent_.get(), "caption");
    EXPECT_EQ(none.path(), nullptr);
    EXPECT_EQ(none.caption(), "caption");
  }
  SetFolder("D:\\Qorvessan\\MDATA");
  MovieWindow full(109, nullptr, nullptr, 0, 0, 640, 480, parent_.get(), nullptr);
  EXPECT_EQ(std::string(full.path()), "D:\\Qorvessan\\MDATA\\M109.SMK");
  // The number in the asset name is not the movie id: 109 maps to 108 and 113 to 201, so names
  // must come from this function and not be put together from the id.
  EXPECT_STREQ(MovieFileAssetName(109), "movie-file108");
  EXPECT_STREQ(MovieFileAssetName(113), "movie-file201");
  EXPECT_EQ(MovieFileAssetName(100), nullptr);
}

TEST_F(MovieWindowTest, AMissingFileOrFolderEndsTheMovieAsAFailedOpen) {
  CountingMovieWindow& window = OpenMovieWindow(102);  // "M102.SMK" in the working folder: not there
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(kCloseChildMessage) > 0; }));
  EXPECT_EQ(window.seen[1], 1);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "M102.SMK");
  EXPECT_EQ(callbacks_, (std::vector<Callback>{{0, 15, 102}}));
}

// Stands in for the size query: it runs the real one, then deletes the file. The caller gets a
// valid size, and the open that follows finds nothing.
int32_t QueryThenRemove(int32_t* width, int32_t* height, const char* path) {
  const int32_t found = media::QuerySmackerFrameSize(width, height, path);
  std::remove(os::ResolveDataPath(path).c_str());
  return found;
}

TEST_F(MovieWindowTest, AFileThatPassesTheSizeQueryButNotTheOpenIsAFailedOpenEndingOnce) {
  WriteMovie(103, PlainMovie(3));
  // Set before the window is opened, because opening it is what starts the movie and asks for the
  // size.
  video_->SetSmackerFrameSizeQuery(&QueryThenRemove);
  CountingMovieWindow& window = OpenMovieWindow(103);
  // Checked before any pumping: the failed open leaves no player window behind, even though its
  // report is still to come.
  EXPECT_EQ(video_->smacker_window(), nullptr);
  EXPECT_EQ(IsVideoPlaying(), 0);
  ASSERT_TRUE(PumpUntil([&] { return parent_->Count(kCloseChildMessage) > 0; }));
  PumpFor(10);
  EXPECT_EQ(window.seen[1], 1);
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(callbacks_, (std::vector<Callback>{{0, 15, 103}}));
  EXPECT_EQ(parent_->Count(kCloseChildMessage), 1);
}

TEST_F(MovieWindowTest, TheAviKindNeverOpensAndFailsLikeAMissingFile) {
  WriteMovie(101, PlainMovie(2));
  const std::string path = dir_.File("M101.SMK");
  // The file is a valid Smacker movie, as the second Play shows, so this failure comes from the
  // kind alone.
  EXPECT_EQ(video_->Play(path.c_str(), parent_.get(), 0, 0, kAviMovieKind, 1, 0), 0);
  PumpFor(10);
  // Play was given the parent itself, with no movie window between, so the raw 0x403 arrives here
  // instead of a completion.
  EXPECT_EQ(parent_->Count(0x403), 1);
  EXPECT_EQ(boxes_.shown.size(), 1u);
  // Starting from 5 shows that a failed query writes zeros and does not leave the sizes untouched.
  int32_t width = 5;
  int32_t height = 5;
  EXPECT_EQ(QueryAviFrameSize(&width, &height, path.c_str()), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(video_->Play(path.c_str(), parent_.get(), 0, 0, kSmackerMovieKind, 1, 0), 1);
  EXPECT_EQ(video_->kind(), kSmackerMovieKind);
  ASSERT_NE(video_->smacker_window(), nullptr);
  // Centred in the parent's client area.
  EXPECT_EQ(video_->smacker_window()->X(), 320 - 32);
  // A 48-line picture in 480 lines starts at 216, just as its 64 columns in 640 start at 288.
  EXPECT_EQ(video_->smacker_window()->Y(), 240 - 24);
  EXPECT_EQ(StopVideo(), 1);
  // Nothing is playing any more, so the second stop returns 0.
  EXPECT_EQ(StopVideo(), 0);
}

TEST_F(MovieWindowTest, TheMovieWindowErasesToBlackAroundThePicture) {
  WriteMovie(101, PlainMovie(3));
  g_clock_step = 0;
  CountingMovieWindow& window = OpenMovieWindow(101);
  const minwin::mwgdi::Surface screen = toolkit_.manager().gdi->screen.Logical();
  // White (the last static colour) everywhere first, so that only a black erase leaves black.
  std::fill_n(screen.pixels, static_cast<size_t>(screen.pitch) * screen.height, 255);
  // The fill used index 255, so the test proves something only while that entry is white.
  ASSERT_EQ(minwin::mwgdi::CurrentSystemPalette()->colors[255] & 0xFFFFFF, 0xFFFFFFu);
  // The last argument asks for the background to be erased, and UpdateWindow has the paint done at
  // once, with no pump needed.
  minwin::InvalidateRect(window.Handle(), nullptr, 1);
  minwin::UpdateWindow(window.Handle());
  const minwin::mwgdi::SystemPalette* system = minwin::mwgdi::CurrentSystemPalette();
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{600, 400}, std::pair{100, 240}}) {
    // Compares the colour behind the index, not the index itself, since more than one palette
    // entry can be black. The mask drops the entry's top byte.
    EXPECT_EQ(system->colors[screen.pixels[y * screen.pitch + x]] & 0xFFFFFF, 0u) << x << "," << y;
  }
}

TEST_F(MovieWindowTest, TheAviWindowReportsAClickAsASkipAndItsDeviceNoticeAsTheEnd) {
  VideoWindow window("movie.avi", nullptr, 0, 0, 64, 48, parent_.get(), 1);
  // The window is never created here; its procedure is called directly, so the parent's record
  // shows what each message leads to.
  window.WindowProc(minwin::WM_LBUTTONDOWN, 0, 0);
  window.WindowProc(0x3B9, 1, 0);
  window.WindowProc(0x3B9, 2, 0);
  // The click came first, yet 0x402 is recorded first: the skip is posted and waits for the pump
  // below, while the end is sent straight through. Two notices with different codes give a single
  // end.
  EXPECT_EQ(parent_->received, (std::vector<Received>{{0x402, 0, 0}})) << "the end is sent";
  PumpFor(5);
  EXPECT_EQ(parent_->received, (std::vector<Received>{{0x402, 0, 0}, {0x404, 0, 0}}));
  EXPECT_FALSE(window.Create(false)) << "no AVI device ever opens";
}

TEST_F(MovieWindowTest, MovieVolumeIsThreeQuartersOfTheMusicAttenuation) {
  // The level is in hundredths of a decibel and full gain is 32768. A quarter of -1000 is -250,
  // three of them make -750, and 32768 * 10^(-750/2000) is 13818 once the fraction is cut.
  EXPECT_EQ(SmackerWindow::MovieGain(-1000), 13818);
  EXPECT_EQ(SmackerWindow::MovieGain(-12802), 0);
  EXPECT_EQ(SmackerWindow::MovieGain(-8000), 32);
  EXPECT_EQ(SmackerWindow::MovieGain(-12000), 1) << "still audible near the cut";
  EXPECT_EQ(SmackerWindow::MovieGain(-12801), 0);
  // Dividing comes before multiplying: -1001 / 4 is -250, so the level is again -750. At -1004 the
  // quarter is -251, which gives -753 and 13770.
  EXPECT_EQ(SmackerWindow::MovieGain(-1001), 13818) << "a quarter of the level is cut toward zero";
  EXPECT_EQ(SmackerWindow::MovieGain(-1004), 13770);
  EXPECT_EQ(SmackerWindow::MovieGain(0), 32768);
  // The gain lost its fraction, so converting it back lands just under -750 and is rounded down to
  // -751.
  EXPECT_EQ(media::SmackerStreamVolume(SmackerWindow::MovieGain(-1000)), -751);
  qor::install::SmackerMovieSpec spec = PlainMovie(8);
  // Gives the movie a sound track, so that there is a stream whose volume can be read at the end.
  spec.tracks[0] = qor::install::SmackerTrackSpec{false, false, false, 11025};
  WriteMovie(105, spec);
  // The registry holds the attenuation as a positive number; 1000 acts as a level of -1000, hence
  // the 13818 below. It is stored before the window opens so that playback starts with it.
  toolkit_.store().SetRegistryValue("MusicVolume", minwin::RegistryValue{os::REG_DWORD, "", 1000});
  g_clock_step = 0;
  OpenMovieWindow(105);
  SmackerWindow* smacker = video_->smacker_window();
  ASSERT_NE(smacker, nullptr);
  ASSERT_NE(smacker->movie(), nullptr);
  EXPECT_EQ(smacker->scale(), 1) << "movie windows play at the movie's own size";
  EXPECT_EQ(smacker->ClientWidth(), 64);
  EXPECT_EQ(smacker->ClientHeight(), 48);
  EXPECT_EQ(smacker->movie()->playback->volumes[0], 13818);
  ASSERT_NE(smacker->movie()->playback->streams[0], nullptr);
  EXPECT_EQ(smacker->movie()->playback->streams[0]->volume(), -751);
}

TEST_F(MovieWindowTest, ThePrimaryVolumeIsPutBackWhenTheSmackerWindowGoes) {
  // Four opens: each window's constructor drops one, and so does a destructor that puts the volume back.
  ASSERT_EQ(media::OpenSoundOutput(0, 1, 0), 0u);
  for (int i = 0; i < 3; ++i) media::OpenSoundOutput(0, 1, 0);
  media::SetPrimaryVolume(-500);
  WriteMovie(101, PlainMovie(3));
  g_clock_step = 0;
  EXPECT_EQ(video_->Play(dir_.File("M101.SMK").c_str(), parent_.get(), 0, 0, kSmackerMovieKind, 1, 0), 1);
  // The player saves the primary volume as it finds it when it is made.
  EXPECT_EQ(video_->smacker_window()->saved_primary_volume(), -500);
  // Changed behind the player's back, so that a restore to -500 would be noticed.
  media::SetPrimaryVolume(-3000);
  EXPECT_EQ(StopVideo(), 1);
  EXPECT_EQ(media::GetPrimaryVolume(), -3000) << "no movie volume was set: nothing to put back";
  EXPECT_EQ(video_->Play(dir_.File("M101.SMK").c_str(), parent_.get(), 0, 0, kSmackerMovieKind, 1, 0), 1);
  EXPECT_EQ(video_->smacker_window()->saved_primary_volume(), -3000);
  // Setting a movie volume is what makes the player put the saved one back when it goes.
  video_->SetVolume(-2000);
  // A third value, so that -3000 below can come from nothing but the restore.
  media::SetPrimaryVolume(-4000);
  EXPECT_EQ(StopVideo(), 1);
  // Of the four opens, two went with the constructors and one with the destructor that restored
  // the volume. The one left keeps the output alive for this reading, and the close below ends it.
  ASSERT_NE(media::GetDirectSound(), nullptr);
  EXPECT_EQ(media::GetPrimaryVolume(), -3000);
  media::CloseSoundOutput(1);
}

}  // namespace
}  // namespace qor::ui
