/*
 * Builds a table of factories indexed by type number and uses it to make notices, above all while
 * a saved map is read back. NoticeMap::Save writes each notice's type number ahead of its body,
 * and Load passes that number to CreateNotice so that an object of the right class exists before
 * the body is read. A notice deleted in play goes through DeleteNoticeInPlay, which lets it
 * release what it kept before it is destroyed.
 */
#include "ui/player/notice_map.h"

#include <array>
#include <new>

#include "core/base/save_stream.h"
#include "ui/player/battle_notices.h"
#include "ui/player/character_notices.h"
#include "ui/player/mission_notices.h"
#include "ui/player/system_notices.h"

namespace qor::player {

namespace {

using NoticeFactory = std::unique_ptr<UiNotice> (*)();

template <class Kind>
std::unique_ptr<UiNotice> MakeNotice() {
  // A failed allocation gives null instead of throwing, and Load treats that null like an unknown
  // type.
  return std::unique_ptr<UiNotice>(new (std::nothrow) Kind());
}

template <class... Kinds>
struct NoticeKinds {
  // Each kind filed at its type number, in list order, so a later kind of the same number wins.
  static constexpr std::array<NoticeFactory, kNoticeRegistrySlots> Table() {
    // Value-initialised, so a slot that no kind claims stays null; CreateNotice and
    // IsNoticeTypeFiled test for that.
    std::array<NoticeFactory, kNoticeRegistrySlots> table{};
    ((table[Kinds::kNoticeType] = &MakeNotice<Kinds>), ...);
    return table;
  }
};

// The kinds in the order the registry is filled.
using RegisteredNotices =
    NoticeKinds<Notice2, Notice1, Notice8, Notice6, Notice5, Notice4, Notice3, Notice9, Notice10, Notice11, Notice12,
                Notice13, Notice14, Notice16, Notice15, Notice7, Notice19, Notice20, Notice21, Notice22, Notice23,
                Notice24, Notice25, Notice26b, Notice26a, Notice30, Notice28, Notice29, Notice32, Notice31, Notice36,
                Notice35, Notice37, Notice38, Notice39, Notice40, Notice33, Notice34, Notice41, Notice42, Notice43,
                Notice45, Notice44>;

constexpr std::array<NoticeFactory, kNoticeRegistrySlots> kRegistry = RegisteredNotices::Table();

}  // namespace

std::unique_ptr<UiNotice> CreateNotice(int32_t type) {
  if (type < 0 || type >= kNoticeRegistrySlots || kRegistry[type] == nullptr) return nullptr;
  return kRegistry[type]();
}

int32_t IsNoticeTypeFiled(int32_t type) {
  return type >= 0 && type < kNoticeRegistrySlots && kRegistry[type] != nullptr ? 1 : 0;
}

}  // namespace qor::player

namespace qor {

int32_t NoticeMap::DeleteInPlay(uint32_t id) {
  IdNode* node = Remove(id);
  if (node == nullptr) return 0;
  // Remove only unlinks the node, so the pointer made here becomes its one owner.
  player::DeleteNoticeInPlay(std::unique_ptr<UiNotice>(static_cast<UiNotice*>(node)));
  return 1;
}

int32_t NoticeMap::Save(io::ostream& out) const {
  // Tested before the first write, since 65,536 notices would be stored as a count of 0.
  if (Size() > kMaxSavedNotices) {
    out.setstate(io::ios::failbit);
    return 0;
  }
  WriteUInt16(out, static_cast<uint16_t>(Size()));
  for (const auto& [id, node] : GetItems()) {
    const auto& notice = static_cast<const UiNotice&>(*node);
    WriteInt32(out, notice.NoticeType());
    notice.Save(out);
  }
  return io::IsStreamGood(out);
}

int32_t NoticeMap::Load(io::istream& in) {
  uint16_t count = 0;
  ReadUInt16(in, count);
  if (!io::IsStreamGood(in)) return 0;
  while (count > 0) {
    --count;
    int32_t type = 0;
    ReadInt32(in, type);
    if (!io::IsStreamGood(in)) return 0;
    std::unique_ptr<UiNotice> notice = player::CreateNotice(type);
    if (notice == nullptr) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    notice->Load(in);
    // The unique_ptr still owns the notice during Insert, so a refused one is deleted on return;
    // ownership passes to the map only at the release below.
    if (!io::IsStreamGood(in) || Insert(notice.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    notice.release();
  }
  return 1;
}

}  // namespace qor

namespace qor::player {

void DeleteNoticeInPlay(std::unique_ptr<UiNotice> notice) {
  if (notice != nullptr) notice->ReleaseKeptObjects();
}

}  // namespace qor::player
