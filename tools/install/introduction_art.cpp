#include "install/introduction_art.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "install/art_palette.h"
#include "install/canvas.h"
#include "install/delta_frame_bytes.h"
#include "install/figure_art.h"
#include "install/installation.h"
#include "install/object_window_art.h"
#include "install/pe_image_builder.h"
#include "install/resource_library.h"
#include "install/sound_art.h"
#include "install/synthetic_release.h"
#include "media/wave_info.h"
#include "ui/player/animation_step.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/player/delta_frame.h"
#include "ui/player/quillit_script.h"
#include "ui/player/side_advisor.h"

namespace qor::install {

namespace {

using player::QuillitScript;

// The briefing library's ids: the animation scripts the advisor script names, their step records, the
// talking picture (its delta frames follow it) and the lines' sounds.
constexpr uint16_t kFirstLineScript = 1301;
constexpr uint16_t kFirstLineRecord = 1311;
constexpr uint16_t kFirstVoice = 1331;
constexpr uint16_t kTalkingPicture = 1340;
constexpr int32_t kLines = 3;
// A stage frame's milliseconds (the galaxy screen's advisor stage).
constexpr int32_t kStageFrameMs = 67;
// The most frames a line takes: the picture, then a delta frame for each of the others.
constexpr int32_t kMaxTalkingFrames = 32;

// The advisor at frame `frame` of a line: the Alliance's robot lights rows of its speaker grille and moves
// the light in its eye; the Empire's figure opens a glowing mouth under its hood and its eyes flare. The
// first frame is the figure at rest.
Canvas TalkingFrame(int32_t side, int32_t frame) {
  static constexpr int32_t kOpening[8] = {0, 2, 4, 3, 5, 2, 1, 3};
  Canvas figure = AdvisorFigure(side);
  const int32_t open = kOpening[frame % 8];
  if (side == 1) {
    for (int32_t row = 0; row < open && row < 5; ++row) figure.FillRect(30, 44 + row, 7, 1, Shade(Hue::kTeal, 26));
    if (open != 0) figure.FillRect(26 + 3 * open, 27, 3, 2, Shade(Hue::kTeal, kTopLevel));
  } else {
    if (open != 0) figure.FillRect(49, 45, 9, open, Shade(Hue::kAmber, 10 + 3 * open));
    if (open >= 3) {
      figure.FillRect(45, 36, 5, 2, kWhiteIndex);
      figure.FillRect(57, 36, 5, 2, kWhiteIndex);
    }
  }
  return figure;
}

// An animation script's header: its step kind, its step record and the two parameters' defaults.
std::vector<uint8_t> ScriptHeader(int32_t kind, uint16_t record, int32_t p1, int32_t p2) {
  return U16Bytes({static_cast<uint16_t>(kind), record, static_cast<uint16_t>(p1), static_cast<uint16_t>(p2)});
}

// The frames a line's sound lasts, at least two.
int32_t FramesOf(const std::vector<uint8_t>& wave) {
  media::WaveInfo info;
  if (info.ReadFromMemory(wave.data(), wave.size()) != media::kWaveParsed || info.format().nAvgBytesPerSec == 0) {
    return 2;
  }
  const int64_t ms = int64_t{info.data_size()} * 1000 / info.format().nAvgBytesPerSec;
  return static_cast<int32_t>(std::clamp<int64_t>(ms / kStageFrameMs + 1, 2, kMaxTalkingFrames));
}

void BuildIntroduction(ResourceLibrary& briefings, int32_t side) {
  std::vector<Canvas> frames;
  for (int32_t frame = 0; frame < kMaxTalkingFrames; ++frame) frames.push_back(TalkingFrame(side, frame));
  const int32_t width = frames.front().width();
  briefings.Bitmap(kTalkingPicture, frames.front().Dib());
  for (int32_t frame = 1; frame < kMaxTalkingFrames; ++frame) {
    briefings.Resource(player::DeltaFrame::kResourceType, static_cast<uint16_t>(kTalkingPicture + frame),
                       DeltaFrameBytes(static_cast<uint16_t>(width),
                                       DeltaRows(width, frames[frame - 1].pixels(), frames[frame].pixels())));
  }
  for (int32_t line = 0; line < kLines; ++line) {
    const auto sound = static_cast<uint16_t>(kFirstVoice + line);
    const auto record = static_cast<uint16_t>(kFirstLineRecord + line);
    const std::vector<uint8_t> wave = SoundWave(SoundKind::kVoice, static_cast<uint32_t>(side * 100 + line));
    briefings.Wave(sound, wave);
    // The line is the step's effect sound, not its voice, and its frames last as long: a voice holds the step
    // until the sound card has played it, which a run on the counted clock (QOR_DETERMINISTIC) cannot
    // foresee, so its introduction would end on no frame of its own. Then no voice, the frames, the picture.
    briefings.RcData(record, U16Bytes({sound, 0, 0, static_cast<uint16_t>(FramesOf(wave)), kTalkingPicture}));
    briefings.RcData(static_cast<uint16_t>(kFirstLineScript + line),
                     ScriptHeader(player::AnimationStep04::kKind, record, 0, 0));
  }
}

void BuildAllianceIntroduction(ResourceLibrary& briefings) { BuildIntroduction(briefings, 1); }
void BuildEmpireIntroduction(ResourceLibrary& briefings) { BuildIntroduction(briefings, 2); }

// Each side's script file: its name as the executable's text gives it, and on disk with the case changed, as
// a copied installation has its data files.
struct ScriptFile {
  int32_t side;
  const char* name;
  const char* disk_name;
};
constexpr ScriptFile kScriptFiles[] = {{1, "ALLIANCE.ADV", "Alliance.adv"}, {2, "EMPIRE.ADV", "Empire.adv"}};

// Each side's tips (their list in the strategy texts): a title and a text. The first is posted as soon as
// the advisor collects them (kind 7), the others one at a time as it releases them (kind 1).
struct Tip {
  const char* title;
  const char* text;
};
constexpr uint16_t kTipBase[2] = {0x6000, 0x6800};
constexpr uint16_t kPostedAtOnce = 7;
constexpr uint16_t kReleasedInTurn = 1;
constexpr Tip kTips[2][3] = {
    {{"Welcome, Commander", "Press F2 to find every system we know of; F6 keeps our messages."},
     {"Mines and refineries",
      "Our mines dig raw material and our refineries refine it: what we can maintain is the lesser of the two. "
      "Build both, or units we cannot maintain are scrapped."},
     {"Our agents", "Characters at a system can be sent on missions from its missions window."}},
    {{"Your Empire awaits", "Press F2 to find every system we rule; F6 keeps the reports of our servants."},
     {"Mines and refineries",
      "Mines dig raw material and refineries refine it: the Empire maintains no more than the lesser of the two "
      "allows. Build both, or units it cannot maintain are scrapped."},
     {"Our agents", "Characters at a system can be sent on missions from its missions window."}},
};

// The captions of the advisor's highlights (strategy texts 5666 to 5672): the galaxy map's title while it
// marks the systems they name. Haven is side 1's home and headquarters, Ambrisse the capital; the four
// characters are the Alliance's Commander and Heir and the Empire's Regent and Warlord.
constexpr std::pair<uint32_t, const char*> kHighlightCaptions[] = {
    {5666, "Haven, home of the Alliance"}, {5667, "Our headquarters"}, {5668, "Ambrisse, the Empire's capital"},
    {5669, "Where our Commander is"},      {5670, "Where the Heir is"}, {5671, "Where the Regent is"},
    {5672, "Where the Warlord is"},
};

}  // namespace

std::string AdvisorScriptName(int32_t side) { return kScriptFiles[side == 1 ? 0 : 1].name; }

std::string AdvisorScriptPath(int32_t side) {
  return std::string(SyntheticRelease::kDiskFolder) + "/" + kScriptFiles[side == 1 ? 0 : 1].disk_name;
}

std::vector<uint8_t> AdvisorScriptFile(int32_t side) {
  std::vector<QuillitScript::Entry> lines;
  for (int32_t line = 0; line < kLines; ++line) {
    lines.push_back({static_cast<uint16_t>(kFirstLineScript + line), QuillitScript::kIntroductionLibrary, 0, 0});
  }
  auto script = std::make_unique<QuillitScript>();
  script->SetId(static_cast<uint32_t>(side == 1 ? player::AllianceVoice().opening_topic
                                                : player::EmpireVoice().opening_topic));
  script->SetEnabled(1);
  script->SetEntries(std::move(lines));
  IdMap scripts;
  if (scripts.Insert(script.get()) == 0) return {};
  script.release();
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  if (scripts.Save<QuillitScript>(writer.Stream()) == 0) return {};
  const auto bytes = writer.GetBytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void AddIntroductionArt(ResourceLibrary& briefings, int32_t side) {
  if (side == 1) {
    AddBuiltOnce<&BuildAllianceIntroduction>(briefings);
  } else {
    AddBuiltOnce<&BuildEmpireIntroduction>(briefings);
  }
}

void AddAdvisorTips(ResourceLibrary& texts) {
  for (int32_t side = 0; side < 2; ++side) {
    const uint16_t base = kTipBase[side];
    texts.RcData(base, U16Bytes({static_cast<uint16_t>(std::size(kTips[side]))}));
    for (uint16_t i = 0; i < std::size(kTips[side]); ++i) {
      // The record (its kind, then its key), the title and the text.
      const auto at = static_cast<uint16_t>(base + 3 + 3 * i);
      texts.RcData(at, U16Bytes({i == 0 ? kPostedAtOnce : kReleasedInTurn, static_cast<uint16_t>(i + 1)}));
      texts.RcData(static_cast<uint16_t>(at + 1), TemplateBytes(kTips[side][i].title));
      texts.RcData(static_cast<uint16_t>(at + 2), TemplateBytes(kTips[side][i].text));
    }
  }
  for (const auto& [id, text] : kHighlightCaptions) texts.String(id, text);
}

void AddAdvisorScripts(Installation& installation) {
  for (const ScriptFile& file : kScriptFiles) installation.AddFile(AdvisorScriptPath(file.side), AdvisorScriptFile(file.side));
}

}  // namespace qor::install
