// What the picture reviews of the interface self-test share: an object's state bits set for a picture and
// put back, the index a picture shows at a place of its HD grid, and the review frame of 0x00RRGGBB words
// written as a BMP file. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace qor {
class GameObj;
}

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

// The bits a picture review sets: Usable, Completed, Destroyed, Enroute and Damaged.
inline constexpr uint32_t kPictureStateBits = (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 9);
inline constexpr uint32_t kUsableCompleted = (1u << 0) | (1u << 2);
inline constexpr uint32_t kEnrouteBit = 1u << 4;
inline constexpr uint32_t kDamagedBit = 1u << 9;

// Gives the state bits of `mask` the values of `word`, bit by bit through the setter of the object's master
// (a view takes none; it follows its master), without notifications.
void SetStateBits(GameObj& object, uint32_t word, uint32_t mask = kPictureStateBits);

// Keeps the state word of the object's master and writes its picture bits back when it ends, passed or
// failed.
class StateWordRecord {
 public:
  explicit StateWordRecord(GameObj& object);
  ~StateWordRecord();
  StateWordRecord(const StateWordRecord&) = delete;
  StateWordRecord& operator=(const StateWordRecord&) = delete;
  uint32_t saved() const { return saved_; }

 private:
  GameObj& object_;
  uint32_t saved_;
};

// The index at (x, y) of an HD grid at `scale`: the picture's HD byte there, or, without HD pixels, its
// logical pixel at (x / scale, y / scale).
uint8_t HdIndexAt(const ui::DibBitmap& picture, int32_t scale, int32_t x, int32_t y);

// The screen palette's word for an index, 0 for the picture's transparent index.
uint32_t ReviewColour(const ui::DibBitmap& picture, const uint32_t* palette, uint8_t index);

// Makes the path's folders (the file-system error of "create_directories" on failure) and writes the
// frame of width x height words; throws "Native AI menu smoke: " + label when it cannot be written.
void SaveReviewFrame(const std::filesystem::path& path, const std::vector<uint32_t>& frame, int32_t width,
                     int32_t height, std::string_view label);

}  // namespace qor::smoke
