/*
 * Turns the battle screen's interactive state into one text and back. Saving streams the fields in
 * a fixed order and restoring reads them in that same order, so a field added, dropped or moved on
 * one side must change on the other. Restoring first parses and checks the text into locals, then
 * hands the panels their strings, and writes the screen's own fields last, so a text that fails to
 * parse leaves the screen untouched. Both directions use the classic locale, which keeps the
 * number format the same on every system.
 */
#include "battle_ui/battle_ui_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <istream>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

#include "battle_ui/battle_screen.h"

namespace qor::battle_ui {

namespace {

// These bound the saved ratio of zoom to pixel scale, not the zoom itself.
constexpr float kMinZoomRatio = 0.004f;
constexpr float kMaxZoomRatio = 0.6f;

// The count in front tells ReadIds where the list ends; an empty list is a lone 0.
void WriteIds(std::ostream& out, const std::vector<int32_t>& ids) {
  out << static_cast<uint64_t>(ids.size());
  for (const int32_t id : ids) out << ' ' << id;
  out << '\n';
}

// Escapes just the two characters ReadQuoted treats specially; a line break in the text is written
// as it is.
void WriteQuoted(std::ostream& out, std::string_view text) {
  out << '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  out << "\"\n";
}

bool ZoomRatioInRange(float ratio) { return std::isfinite(ratio) && ratio >= kMinZoomRatio && ratio <= kMaxZoomRatio; }

// A count no larger than the labels, then that many ids below it.
std::optional<std::vector<int32_t>> ReadIds(std::istream& in, uint64_t labels) {
  uint64_t count = 0;
  // The count is bounded before the reserve below, so a huge number in the text cannot ask for a
  // huge allocation.
  if (!(in >> count) || count > labels) return std::nullopt;
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    int32_t id = 0;
    if (!(in >> id) || id < 0 || static_cast<uint64_t>(id) >= labels) return std::nullopt;
    ids.push_back(id);
  }
  return ids;
}

// A double-quoted string, a backslash taking the next character as it is.
std::optional<std::string> ReadQuoted(std::istream& in) {
  in >> std::ws;
  if (in.get() != '"') return std::nullopt;
  std::string text;
  for (;;) {
    // Unlike >>, get skips no white space, so spaces and line breaks inside the string survive.
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return std::nullopt;
    if (c == '"') return text;
    if (c == '\\') {
      const int next = in.get();
      if (next == std::char_traits<char>::eof()) return std::nullopt;
      text.push_back(static_cast<char>(next));
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
}

}  // namespace

std::string SaveBattleUiState(const BattleScreen& screen) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // Seventeen significant digits bring a double back to the same value, and so also the floats
  // widened to double.
  out.precision(17);
  const ViewProjection& camera = screen.camera_;
  const auto wide = [](float v) { return static_cast<double>(v); };
  out << "QOR_BATTLE_UI 1\n";
  // Saving zoom over pixel scale frees the text from the scale in use: a zoom of 0.2 at scale 2 is
  // written as 0.1, and a screen at scale 3 passes 0.3 to SetZoom.
  out << wide(camera.centre.x) << ' ' << wide(camera.centre.y) << ' ' << wide(camera.zoom / camera.pixelScale) << ' '
      << camera.rotationStep << ' ' << (camera.angledView ? 1 : 0) << '\n';
  // The last number folds two flags into one: -1 when no range setting was made, else the setting
  // as 0 or 1.
  out << (screen.paused_ != 0 ? 1 : 0) << ' ' << screen.speedIndex_ << ' ' << screen.accumulator_ << ' '
      << (screen.hasCommanded_ != 0 ? 1 : 0) << ' ' << screen.followed_ << ' '
      << (screen.rangesSet_ != 0 ? (screen.rangesValue_ != 0 ? 1 : 0) : -1) << '\n';
  WriteIds(out, screen.selection_);
  for (const std::vector<int32_t>& group : screen.groups_) WriteIds(out, group);
  for (const CameraBookmark& mark : screen.bookmarks_) {
    out << (mark.valid != 0 ? 1 : 0);
    // An unset bookmark is a lone 0 without fields, and the reader skips them on the same
    // condition.
    if (mark.valid != 0) {
      out << ' ' << wide(mark.centre.x) << ' ' << wide(mark.centre.y) << ' ' << wide(mark.zoomRatio) << ' '
          << mark.rotationStep;
    }
    out << '\n';
  }
  out << static_cast<uint64_t>(screen.panels_.size()) << '\n';
  for (const std::unique_ptr<HudPanel>& panel : screen.panels_) WriteQuoted(out, panel->SaveState());
  return out.str();
}

bool RestoreBattleUiState(BattleScreen& screen, std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  const uint64_t labels = screen.labels_.size();
  std::string word;
  int32_t version = 0;
  if (!(in >> word) || word != "QOR_BATTLE_UI" || !(in >> version) || version != 1) return false;

  Vec2 centre;
  float ratio = 0;
  int32_t rotation = 0;
  int32_t angled = 0;
  bool paused = false;
  int32_t speed = 0;
  double accumulator = 0;
  bool commanded = false;
  int32_t followed = 0;
  int32_t ranges = 0;
  // Reading a bool accepts just 0 or 1 and fails on other numbers, so paused and commanded need no
  // check below, while angled is read as an integer and has one.
  if (!(in >> centre.x >> centre.y >> ratio >> rotation >> angled >> paused >> speed >> accumulator >> commanded >>
        followed >> ranges)) {
    return false;
  }
  // followed may be -1, which bypasses the label check; the accumulator runs from 0 up to but not
  // including 1.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !ZoomRatioInRange(ratio) || rotation < 0 ||
      rotation > 7 || (angled != 0 && angled != 1) || speed < 0 || speed > 4 || !std::isfinite(accumulator) ||
      accumulator < 0 || accumulator >= 1 || followed < -1 || (followed >= 0 && static_cast<uint64_t>(followed) >= labels) ||
      ranges < -1 || ranges > 1) {
    return false;
  }
  std::optional<std::vector<int32_t>> selection = ReadIds(in, labels);
  if (!selection) return false;
  // The text holds no count for groups or bookmarks, so ten and four are part of the format:
  // changing either size makes existing texts misread.
  std::array<std::vector<int32_t>, 10> groups;
  for (std::vector<int32_t>& group : groups) {
    std::optional<std::vector<int32_t>> ids = ReadIds(in, labels);
    if (!ids) return false;
    group = std::move(*ids);
  }
  std::array<CameraBookmark, 4> bookmarks{};
  for (CameraBookmark& mark : bookmarks) {
    bool valid = false;
    if (!(in >> valid)) return false;
    if (!valid) continue;
    if (!(in >> mark.centre.x >> mark.centre.y >> mark.zoomRatio >> mark.rotationStep)) return false;
    if (!std::isfinite(mark.centre.x) || !std::isfinite(mark.centre.y) || !ZoomRatioInRange(mark.zoomRatio) ||
        mark.rotationStep < 0 || mark.rotationStep > 7) {
      return false;
    }
    mark.valid = 1;
  }
  uint64_t panelCount = 0;
  if (!(in >> panelCount) || panelCount != screen.panels_.size()) return false;
  std::vector<std::string> panelTexts;
  panelTexts.reserve(screen.panels_.size());
  for (uint64_t i = 0; i < panelCount; ++i) {
    std::optional<std::string> quoted = ReadQuoted(in);
    if (!quoted) return false;
    panelTexts.push_back(std::move(*quoted));
  }
  in >> std::ws;
  if (in.peek() != std::char_traits<char>::eof()) return false;
  // The panels come before the screen's own fields because they can still refuse; returning here
  // leaves camera, selection and groups as they were.
  for (size_t i = 0; i < panelTexts.size(); ++i) {
    if (!screen.panels_[i]->RestoreState(panelTexts[i])) return false;
  }

  ViewProjection& camera = screen.camera_;
  camera.centre = centre;
  camera.SetZoom(ratio * camera.pixelScale);
  camera.rotationStep = rotation;
  camera.angledView = angled != 0;
  screen.cameraMoved_ = 1;
  screen.paused_ = paused ? 1 : 0;
  screen.speedIndex_ = speed;
  screen.accumulator_ = accumulator;
  screen.hasCommanded_ = commanded ? 1 : 0;
  screen.followed_ = followed;
  // Unfolds the three-way number: -1 clears both flags, 0 sets the first alone, 1 sets both.
  screen.rangesSet_ = ranges >= 0 ? 1 : 0;
  screen.rangesValue_ = ranges == 1 ? 1 : 0;
  screen.selection_ = std::move(*selection);
  screen.enemyInspection_ = 0;
  screen.groups_ = std::move(groups);
  screen.bookmarks_ = bookmarks;
  // The text carries no drag, held panning or menu request, so those under way are dropped instead
  // of acting on the restored view.
  screen.dragMode_ = 0;
  screen.heldPan_ = {};
  screen.menuRequest_ = 0;
  return true;
}

}  // namespace qor::battle_ui
