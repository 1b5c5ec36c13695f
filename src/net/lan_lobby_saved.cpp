// The lobby's RESUME CAMPAIGN list: the saved LAN campaigns three to a page, the selection that offers
// one to the guest instead of a new campaign, and the row captions.
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "net/lan_game.h"
#include "net/lan_lobby_layout.h"
#include "net/lan_lobby_window.h"

namespace qor::net {

namespace {

using namespace lobby;

// A caption of 44 bytes stays whole; one of 45 is cut to 41 bytes plus three dots, again 44. Both
// limits count bytes, not characters.
constexpr size_t kCaptionCutFrom = 45;
constexpr size_t kCaptionKept = 41;

// Slash and backslash, and runs of them, name the same separator.
std::string PathKey(const std::string& path) {
  // Builds a key for comparing paths, not for opening files: a\\b//c and a/b/c both become a/b/c.
  // Letter case is kept, so paths differing in case count as different.
  std::string key;
  key.reserve(path.size());
  for (const char c : path) {
    const bool separator = c == '/' || c == '\\';
    if (separator && !key.empty() && key.back() == '/') continue;
    key.push_back(separator ? '/' : c);
  }
  return key;
}

}  // namespace

std::string SavedCampaignCaption(const CheckpointListEntry& entry) {
  std::string date = "Unknown date";
  const auto seconds = static_cast<std::time_t>(entry.metadata.createdAt);
  std::tm local{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order and report success differently: one
  // returns 0, the other a non-null pointer.
  const bool converted = localtime_s(&local, &seconds) == 0;
#else
  const bool converted = localtime_r(&seconds, &local) != nullptr;
#endif
  char text[32];
  // If the conversion or formatting fails, the caption keeps "Unknown date".
  if (converted && std::strftime(text, sizeof text, "%b %d %H:%M", &local) != 0) date = text;
  std::string caption = date + (entry.automatic != 0 ? " - Auto" : " - Manual");
  // The name goes in front, so a long caption loses the end of its date and kind first.
  if (!entry.metadata.campaignName.empty()) caption = entry.metadata.campaignName + " - " + caption;
  if (caption.size() >= kCaptionCutFrom) caption = caption.substr(0, kCaptionKept) + "...";
  return caption;
}

uint64_t LanLobbyWindow::SavedPageCount() const {
  // Rounds up: 3 entries give 1 page, 4 give 2. An empty list still counts as one page, which
  // keeps SavedPageCount() - 1 from wrapping below zero.
  return std::max<uint64_t>(1, (savedCampaigns_.size() + kSavedRowsPerPage - 1) / kSavedRowsPerPage);
}

void LanLobbyWindow::RefreshSavedCampaigns(LanGame* game, bool force) {
  if (!force && savedLoaded_) return;
  const bool had_selection = selectedSaved_ >= 0 && static_cast<size_t>(selectedSaved_) < savedCampaigns_.size();
  // The selection is remembered by path, since an index may point at another campaign once the
  // list is reloaded.
  const std::string remembered = had_selection ? PathKey(savedCampaigns_[static_cast<size_t>(selectedSaved_)].path)
                                               : std::string();
  savedCampaigns_ = game != nullptr ? game->ListCheckpoints() : std::vector<CheckpointListEntry>();
  if (had_selection) {
    // Stays -1 if the remembered campaign is no longer listed; ClickBottomButtons relies on this
    // to notice a vanished checkpoint.
    selectedSaved_ = -1;
    for (size_t i = 0; i < savedCampaigns_.size(); ++i) {
      if (PathKey(savedCampaigns_[i].path) == remembered) {
        selectedSaved_ = static_cast<int64_t>(i);
        break;
      }
    }
  }
  // A shorter list may have fewer pages than before, so the page moves back to the last one.
  if (savedPage_ >= SavedPageCount()) savedPage_ = SavedPageCount() - 1;
  if (selectedSaved_ >= static_cast<int64_t>(savedCampaigns_.size())) selectedSaved_ = -1;
  savedLoaded_ = true;
}

void LanLobbyWindow::ChangeSavedPage(int32_t direction) {
  if (direction < 0 && savedPage_ > 0) --savedPage_;
  if (direction > 0 && savedPage_ + 1 < SavedPageCount()) ++savedPage_;
  // Paging drops the selection, so a checkpoint off the shown page can't stay chosen unseen. The
  // push tells the session that a new campaign is offered again.
  if (selectedSaved_ != -1) {
    selectedSaved_ = -1;
    PushCampaignSettings(Game());
  }
  Repaint();
}

bool LanLobbyWindow::ClickSavedPanel(int32_t x, int32_t y) {
  if (Hits(kSavedNew, x, y)) {
    selectedSaved_ = -1;
    PushCampaignSettings(Game());
    Repaint();
    return true;
  }
  // The page buttons act while drawn disabled too: the page stays, the selection goes.
  if (Hits(kSavedBack, x, y) || Hits(kSavedForward, x, y)) {
    ChangeSavedPage(Hits(kSavedBack, x, y) ? -1 : 1);
    return true;
  }
  for (size_t i = 0; i < kSavedRowsPerPage; ++i) {
    const size_t index = savedPage_ * kSavedRowsPerPage + i;
    if (index >= savedCampaigns_.size()) break;
    if (!Hits(Row(kSavedRow, kSavedStep, static_cast<int32_t>(i)), x, y)) continue;
    // A second click on the selected row clears it, which returns to a new campaign just as NEW
    // does.
    selectedSaved_ = selectedSaved_ == static_cast<int64_t>(index) ? -1 : static_cast<int64_t>(index);
    PushCampaignSettings(Game());
    Repaint();
    return true;
  }
  // A click between or below the rows is not taken; OnClick then goes on to its later tests.
  return false;
}

}  // namespace qor::net
