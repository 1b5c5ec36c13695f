/*
 * Turns the text manifest of a sprite pack into a SpritePack of atlases, classes, views and frame
 * rectangles. Loading reads the file under a size cap and passes its text on; the header line is
 * checked first, then a ManifestReader takes the remaining lines one by one and fills the pack in
 * place. Order matters, because a view needs its class declared earlier, and a frame needs its
 * class, view and atlas. A bad record throws ManifestError, which is caught in one place, given
 * its line number and returned as an empty optional with a message. No picture is opened or
 * decoded here.
 */
#include "native/space_battle/sprite_pack.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace qor::battle_sprites {
namespace {

constexpr std::string_view kManifestName = "manifest.txt";
constexpr std::string_view kHeaderToken = "qorvessan-tactical-sprites";
constexpr std::string_view kNotVersion1 = "not a version 1 tactical sprite manifest";
// Every declared view reserves its frame slots at once: the cap keeps a short manifest from asking for
// gigabytes of them.
constexpr size_t kMaxFrameSlots = size_t{1} << 20;

// Plain comparisons do not depend on the locale and, unlike std::isspace, need no cast for
// negative char values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A number token may carry one leading plus sign, as the classic stream reading takes it.
std::string_view WithoutPlus(std::string_view token) {
  // from_chars refuses a leading plus, so it is dropped here. The sign test keeps "+-5" whole and
  // therefore refused; without it the token would read as -5. A lone "+" is kept and refused as
  // well.
  if (token.size() > 1 && token[0] == '+' && token[1] != '+' && token[1] != '-') token.remove_prefix(1);
  return token;
}

std::optional<int32_t> ParseInt(std::string_view token) {
  token = WithoutPlus(token);
  int32_t value = 0;
  const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The number must fill the whole token: "12px" stops early and is refused, and "3000000000"
  // fails by its range status.
  if (status != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// A finite single-precision real; "inf" and "nan" are no numbers here.
std::optional<float> ParseReal(std::string_view token) {
  token = WithoutPlus(token);
  float value = 0;
  const auto [end, status] = std::from_chars(token.data(), token.data() + token.size(), value);
  // from_chars itself accepts "inf" and "nan", hence the finiteness test; a value too large for a
  // float, such as "1e99", already fails by its status.
  if (status != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The white-space separated fields of one line, read in order.
class LineFields {
 public:
  // Holds a view only, and the tokens it hands out point into the same line, so the manifest text
  // must outlive both.
  explicit LineFields(std::string_view line) : rest_(line) {}

  std::optional<std::string_view> Next() {
    SkipBlanks();
    if (rest_.empty()) return std::nullopt;
    size_t length = 0;
    while (length < rest_.size() && !IsBlank(rest_[length])) ++length;
    const std::string_view token = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return token;
  }
  // The label names the field in the error message. Missing does not return, so the token is
  // present when it is dereferenced; Int and Real rely on the same.
  std::string_view Word(const char* label) {
    const std::optional<std::string_view> token = Next();
    if (!token) Missing(label);
    return *token;
  }
  int32_t Int(const char* label) {
    const std::optional<std::string_view> token = Next();
    // An absent field and a malformed one both end as no value and give the same message.
    const std::optional<int32_t> value = token ? ParseInt(*token) : std::nullopt;
    if (!value) Missing(label);
    return *value;
  }
  float Real(const char* label) {
    const std::optional<std::string_view> token = Next();
    const std::optional<float> value = token ? ParseReal(*token) : std::nullopt;
    if (!value) Missing(label);
    return *value;
  }
  // What is left of the line after its white space.
  std::string_view Rest() {
    // Only the front is trimmed, so blanks at the end of the line stay in the result; with nothing
    // left the view is empty.
    SkipBlanks();
    return rest_;
  }

 private:
  void SkipBlanks() {
    while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
  }
  [[noreturn]] static void Missing(const char* label) { throw ManifestError(std::string("bad or missing ") + label); }

  std::string_view rest_;
};

[[noreturn]] void Fail(std::string message) { throw ManifestError(std::move(message)); }
// The number is appended directly, so the message has to bring its own trailing space: "duplicate
// class " and 7 give "duplicate class 7".
[[noreturn]] void Fail(std::string_view message, int32_t type) { Fail(std::string(message) + std::to_string(type)); }

// The pack being read, with the index of its classes by type.
class ManifestReader {
 public:
  explicit ManifestReader(SpritePack& pack) : pack_(pack) {}

  // Chooses the handler by the first field. Blank lines, lines whose first field starts with '#'
  // and lines with an unknown keyword have no effect. A '#' further along a line is ordinary text.
  void Record(std::string_view line) {
    LineFields fields(line);
    const std::optional<std::string_view> keyword = fields.Next();
    if (!keyword || keyword->front() == '#') return;
    if (*keyword == "setting") {
      Setting(fields);
    } else if (*keyword == "atlas") {
      Atlas(fields);
    } else if (*keyword == "class") {
      Class(fields);
    } else if (*keyword == "view") {
      View(fields);
    } else if (*keyword == "frame") {
      Frame(fields);
    }
  }

  // Every declared view has all its frames; then the classes go in type order.
  void Finish() {
    // Width 0 marks a slot that no frame line has filled, since Frame refuses widths below 1. A
    // view that was never declared has no slots and passes.
    for (const SpriteClass& sprite : pack_.classes) {
      for (const SpriteView& view : sprite.views) {
        for (const SpriteFrame& frame : view.frames) {
          if (frame.width == 0) Fail(std::string("class ") + std::to_string(sprite.type) + " is missing frames");
        }
      }
    }
    // FindClass searches by halves and depends on this order. Sorting also makes the positions in
    // byType_ stale, so no record may be read after this point.
    std::sort(pack_.classes.begin(), pack_.classes.end(),
              [](const SpriteClass& a, const SpriteClass& b) { return a.type < b.type; });
    // One slot for each atlas, all starting as neither decoded nor failed; the number of atlases
    // is final only now.
    pack_.decoded.assign(pack_.atlases.size(), std::nullopt);
    pack_.failed.assign(pack_.atlases.size(), false);
  }

 private:
  void Setting(LineFields& fields) {
    // Other settings are skipped without a look at their values.
    if (fields.Word("setting key") != "pitch_degrees") return;
    const float pitch = fields.Real("pitch");
    // The range excludes 0 and includes 90.
    if (!(pitch > 0 && pitch <= 90)) Fail("pitch out of range");
    pack_.pitchDegrees = pitch;
  }

  void Atlas(LineFields& fields) {
    const int32_t id = fields.Int("atlas id");
    const std::string_view file = fields.Word("atlas file");
    const int32_t width = fields.Int("atlas width");
    const int32_t height = fields.Int("atlas height");
    // An id must equal the position the atlas is about to take, which lets a frame's atlas number
    // index the list directly. Both sides are widened to a signed type so that a negative id
    // compares as negative.
    if (static_cast<int64_t>(id) != static_cast<int64_t>(pack_.atlases.size())) {
      Fail("atlas ids must be consecutive from 0");
    }
    const bool sideOk = width >= 1 && width <= static_cast<int32_t>(kQoiMaxSide) && height >= 1 &&
                        height <= static_cast<int32_t>(kQoiMaxSide);
    // A bare name inside the pack's folder: nothing that leaves it or hides as a dot file.
    const bool nameOk = file.size() >= 5 && file.ends_with(".qoi") && file.front() != '.' &&
                        file.find_first_of("/\\:") == std::string_view::npos;
    // The minimum of five characters asks for at least one before ".qoi". The declared sides are
    // taken on trust from the manifest here, and frame rectangles are later checked against them.
    if (!sideOk || !nameOk) Fail(std::string("bad atlas ") + std::string(file));
    pack_.atlases.push_back(SpriteAtlas{std::string(file), width, height});
  }

  void Class(LineFields& fields) {
    SpriteClass sprite;
    sprite.type = fields.Int("class type");
    sprite.slug = fields.Word("class slug");
    sprite.origin = fields.Word("class origin");
    sprite.length = fields.Real("class length");
    // The name takes the rest of the line, so it may contain spaces and may also be empty; it has
    // to be read last.
    sprite.displayName = fields.Rest();
    if (byType_.contains(sprite.type)) Fail("duplicate class ", sprite.type);
    // The size before the push is the index the new class will have.
    byType_.emplace(sprite.type, pack_.classes.size());
    pack_.classes.push_back(std::move(sprite));
  }

  // The reference points into the class list and holds only until another class is added, so
  // handlers use it within one record.
  SpriteClass& DeclaredClass(LineFields& fields, const char* label) {
    const int32_t type = fields.Int(label);
    const auto it = byType_.find(type);
    if (it == byType_.end()) Fail("undeclared class ", type);
    return pack_.classes[it->second];
  }

  // The (view, size) block a view or frame line names.
  static SpriteView& Block(LineFields& fields, SpriteClass& sprite, bool* angled) {
    const std::string_view view = fields.Word("view");
    const std::string_view size = fields.Word("size");
    if ((view != "top" && view != "angled") || (size != "large" && size != "small")) {
      Fail("bad view or size for class ", sprite.type);
    }
    *angled = view == "angled";
    // The two words pick one of four blocks: top or angled, each large or small.
    return sprite.View(*angled, size == "small");
  }

  void View(LineFields& fields) {
    SpriteClass& sprite = DeclaredClass(fields, "view type");
    bool angled = false;
    SpriteView& block = Block(fields, sprite, &angled);
    const int32_t headings = fields.Int("heading count");
    const float metresPerPixel = fields.Real("metres per pixel");
    // A top view has exactly one heading; an angled one may have up to kMaxSpriteHeadings.
    const bool countOk = headings >= 1 && headings <= kMaxSpriteHeadings && (angled || headings == 1);
    // Frames already present mean that the same view was declared before.
    if (!countOk || !(metresPerPixel > 0) || !block.frames.empty()) Fail("bad view for class ", sprite.type);
    // The total runs over the whole pack and is checked before the slots are allocated. Filling
    // slot 1048576 exactly passes; one heading more is refused. The count is known to be positive
    // here, so the cast cannot wrap.
    if (frameSlots_ + static_cast<size_t>(headings) > kMaxFrameSlots) {
      Fail("more than " + std::to_string(kMaxFrameSlots) + " frames in the pack");
    }
    frameSlots_ += static_cast<size_t>(headings);
    block.metresPerPixel = metresPerPixel;
    block.frames.assign(static_cast<size_t>(headings), SpriteFrame{});
  }

  void Frame(LineFields& fields) {
    SpriteClass& sprite = DeclaredClass(fields, "frame type");
    bool angled = false;
    SpriteView& block = Block(fields, sprite, &angled);
    const int32_t heading = fields.Int("frame heading");
    SpriteFrame frame;
    frame.atlas = fields.Int("frame atlas");
    frame.x = fields.Int("frame x");
    frame.y = fields.Int("frame y");
    frame.width = fields.Int("frame width");
    frame.height = fields.Int("frame height");
    frame.pivotX = fields.Real("pivot x");
    frame.pivotY = fields.Real("pivot y");
    // A view not yet declared has no slots, so every heading fails for it. A width other than 0
    // means that this heading was already given.
    if (heading < 0 || static_cast<size_t>(heading) >= block.frames.size() ||
        block.frames[static_cast<size_t>(heading)].width != 0) {
      Fail("bad frame heading for class ", sprite.type);
    }
    // Has to hold before the atlas is looked up below, as the number is used as an index there.
    const bool inAtlas = frame.atlas >= 0 && static_cast<size_t>(frame.atlas) < pack_.atlases.size() &&
                         frame.x >= 0 && frame.y >= 0 && frame.width >= 1 && frame.height >= 1;
    if (!inAtlas) Fail("frame outside its atlas for class ", sprite.type);
    const SpriteAtlas& atlas = pack_.atlases[static_cast<size_t>(frame.atlas)];
    // Compares the width with the room left instead of adding it to x, in 64 bits, so large
    // numbers cannot overflow. In an atlas 256 wide, a frame at x 200 may be 56 wide but not 57.
    if (int64_t{frame.width} > int64_t{atlas.width} - frame.x || int64_t{frame.height} > int64_t{atlas.height} - frame.y) {
      Fail("frame outside its atlas for class ", sprite.type);
    }
    // Stored only after every check, so a filled slot holds a frame that lies inside its atlas.
    block.frames[static_cast<size_t>(heading)] = frame;
  }

  SpritePack& pack_;
  // Positions rather than pointers, because adding a class may move the whole list.
  std::unordered_map<int32_t, size_t> byType_;
  size_t frameSlots_ = 0;
};

// The text's lines one by one: each ends at a line feed, without a carriage return before it; a final
// line feed starts no further line.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const size_t feed = rest_.find('\n');
    // Without a line feed the position is npos, and substr then takes all that is left. "a\r\n\nb"
    // yields "a", an empty line and "b".
    line = rest_.substr(0, feed);
    rest_.remove_prefix(feed == std::string_view::npos ? rest_.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Counts from 1 and includes the header, blank and comment lines, so the number in a message
    // matches the line in the file.
    ++number_;
    return true;
  }
  size_t number() const { return number_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

// The error pointer may be null, in which case the message is dropped.
std::optional<SpritePack> Refuse(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

const SpriteClass* SpritePack::FindClass(int32_t type) const {
  // Works only on classes in type order, as ManifestReader::Finish leaves them. The result points
  // into the list and is lost when the list changes.
  const auto it = std::lower_bound(classes.begin(), classes.end(), type,
                                   [](const SpriteClass& sprite, int32_t key) { return sprite.type < key; });
  return it != classes.end() && it->type == type ? &*it : nullptr;
}

std::optional<SpritePack> ReadSpritePack(std::string_view manifest, const std::filesystem::path& folder,
                                         std::string* error) {
  Lines lines(manifest);
  std::string_view line;
  if (!lines.Next(line)) return Refuse(error, std::string(kNotVersion1));
  LineFields header(line);
  const std::optional<std::string_view> token = header.Next();
  const std::optional<std::string_view> version = header.Next();
  // An absent token compares unequal, so a blank first line is refused too. The version goes
  // through ParseInt, so "+1" and "01" also pass, and fields after it are ignored.
  if (token != kHeaderToken || !version || ParseInt(*version) != 1) return Refuse(error, std::string(kNotVersion1));

  SpritePack pack;
  pack.folder = folder;
  ManifestReader reader(pack);
  try {
    while (lines.Next(line)) reader.Record(line);
    reader.Finish();
  } catch (const ManifestError& refusal) {
    // During a record this is the line being read. A complaint from Finish, such as missing
    // frames, carries the number of the last line instead.
    return Refuse(error, std::string(kManifestName) + " line " + std::to_string(lines.number()) + ": " + refusal.what());
  }
  return pack;
}

std::optional<SpritePack> LoadSpritePack(const std::filesystem::path& folder, std::string* error) {
  const std::filesystem::path path = folder / kManifestName;
  std::error_code code;
  std::ifstream file;
  // The error code overload reports trouble without throwing. A folder named manifest.txt is not
  // opened, and ends with the same message as an absent file.
  if (std::filesystem::is_regular_file(path, code)) file.open(path, std::ios::binary);
  if (!file.is_open()) return Refuse(error, std::string("no manifest.txt in ") + folder.string());
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  file.seekg(0, std::ios::beg);
  // Checked before the text is allocated, so an oversized file costs no memory.
  if (length > static_cast<std::streamoff>(kMaxManifestBytes)) {
    return Refuse(error, std::string(kManifestName) + " is larger than " + std::to_string(kMaxManifestBytes >> 20) + " MiB");
  }
  // A folder or an unreadable file reads as empty, which no manifest is.
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Shortens the text to what was really read, so a partial read leaves no zero bytes at its end.
  // An empty result is then refused by ReadSpritePack for want of a header.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return ReadSpritePack(text, folder, error);
}

}  // namespace qor::battle_sprites
