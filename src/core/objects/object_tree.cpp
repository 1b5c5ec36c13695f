// Reading, writing and checksumming the saved child tree of a game object.
#include "core/objects/object_tree.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/prefetch.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"

namespace qor {

namespace {

constexpr int32_t kNoChildren = 0;
constexpr int32_t kHasChildren = 1;

int32_t Fail(io::ios& stream) {
  stream.setstate(io::ios::failbit);
  return 0;
}

// Takes the object and everything under it out of the registry before they are freed. Only slots
// that hold these very copies are cleared, so a sibling filed under the same key stays filed.
void UnregisterSubtree(GameObj* object) {
  UnregisterObject(object);
  if (const GameObjChildSet* children = object->GetChildSet()) {
    for (const auto& item : children->GetItems()) UnregisterSubtree(item.second.get());
  }
}

// A child that was read (and may have filed itself) but will not join the tree.
int32_t DiscardChild(std::unique_ptr<GameObj> child, io::istream& in) {
  UnregisterSubtree(child.get());
  child.reset();
  return Fail(in);
}

// The object's first two cache lines, where its base part and most classes' own words lie.
inline void PrefetchObject(const GameObj* object) {
  PrefetchLine(object);
  PrefetchLine(reinterpret_cast<const char*>(object) + 64);
}

// What a summed object reads beyond itself: its data record and its child set.
inline void PrefetchReferents(const GameObj& object) {
  if (const GameObjData* data = object.GetData()) PrefetchLine(data);
  if (const GameObjChildSet* children = object.GetChildSet()) PrefetchLine(children);
}

// `depth` is how many levels below the tree's owner the object's children lie.
int32_t ReadTreeAt(GameObj* object, io::istream& in, int32_t depth) {
  int32_t has_children = kNoChildren;
  ReadInt32(in, &has_children);
  if (in.fail()) return 0;
  if (has_children == kNoChildren) return 1;

  GameObjChildSet* children = object->GetChildSet();
  if (children == nullptr) {
    // AttachChild makes the set before it looks at the child; without a child it makes only the set.
    object->AttachChild(nullptr, nullptr);
    children = object->GetChildSet();
    if (children == nullptr) return Fail(in);
  } else {
    for (const auto& item : children->GetItems()) UnregisterSubtree(item.second.get());
  }
  children->ResetForRead(in);
  object->MarkChanged();

  uint32_t count = 0;
  ReadInt32(in, &count);
  if (in.fail()) return 0;
  if (count == 0) return 1;
  if (count > kMaxTreeChildren || depth > kMaxTreeDepth) return Fail(in);
  if (!ReadPositionMarker(in)) return 0;
  // Each child takes at least its type code's word: a count the stream cannot hold reserves no more than
  // the stream could give.
  const auto readable = static_cast<std::size_t>(std::max(in.rdbuf()->in_avail(), 0));
  children->Reserve(std::min<std::size_t>(count, readable / 4));

  for (uint32_t i = 0; i < count; ++i) {
    int32_t type_code = 0;
    ReadInt32(in, &type_code);
    if (in.fail()) return 0;
    std::unique_ptr<GameObj> child = CreateGameObj(type_code);
    if (child == nullptr) return Fail(in);
    // A Read that answers 1 on a failed stream has left the object half-filled all the same.
    if (child->Read(in) == 0 || in.fail()) return DiscardChild(std::move(child), in);
    GameObj* placed = child.get();
    if (object->AttachChild(placed, nullptr) == 0) return DiscardChild(std::move(child), in);
    child.release();  // owned by the child set from here on
    if (ReadTreeAt(placed, in, depth + 1) == 0) return Fail(in);
  }
  return 1;
}

int32_t WriteTreeAt(const GameObj& object, io::ostream& out, int32_t depth) {
  const GameObjChildSet* children = object.GetChildSet();
  if (children == nullptr) {
    WriteInt32(out, kNoChildren);
    return out.fail() ? 0 : 1;
  }
  // What the reader would refuse is not written at all.
  if (!children->Empty() && (children->Size() > kMaxTreeChildren || depth > kMaxTreeDepth)) return Fail(out);

  WriteInt32(out, kHasChildren);
  WriteInt32(out, children->GetVersion());
  if (!WriteCount(out, children->Size())) return 0;
  if (children->Empty()) return out.fail() ? 0 : 1;
  WritePositionMarker(out);
  // Bound by fetching the scattered objects, as the checksum's walk is: the next siblings are asked for
  // ahead in the same way.
  const GameObjChildSet::Items& list = children->GetItems();
  const GameObjChildSet::Item* const items = list.data();
  const std::size_t count = list.size();
  PrefetchObject(items[0].second.get());
  if (count > 1) PrefetchObject(items[1].second.get());
  PrefetchReferents(*items[0].second);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 2 < count) PrefetchObject(items[i + 2].second.get());
    if (i + 1 < count) PrefetchReferents(*items[i + 1].second);
    const GameObj& child = *items[i].second;
    WriteInt32(out, static_cast<int32_t>(child.GetTypeCode()));
    if (child.Write(out) == 0) return 0;
    if (WriteTreeAt(child, out, depth + 1) == 0) return 0;
  }
  return out.fail() ? 0 : 1;
}

}  // namespace

int32_t ReadTree(GameObj* object, io::istream& in) {
  if (object == nullptr) return Fail(in);
  return ReadTreeAt(object, in, 1);
}

int32_t WriteTree(const GameObj& object, io::ostream& out) { return WriteTreeAt(object, out, 1); }

namespace {

// The run a child adds to its parent's stream, summed whole.
Crc32Run WholeRunOf(uint32_t type_code, const GameObj& child) {
  Crc32 run;
  run.SetRegister(0);
  run.AddUInt32(type_code);
  child.AddToCrc(run);
  if (child.GetChildSet() != nullptr) AddWholeTreeToCrc(child, run);
  return run.AsRun();
}

// The sides and the three managers: a handful of childless copies that change nearly every step and keep
// state in helpers of their own (request lines, unit numbers, timers). They are summed every time and
// their runs never kept, so nothing of theirs needs marking.
bool AlwaysSummed(uint32_t type_code) { return type_code >= type_code::kSide; }

bool AddTreeKeepingRuns(const GameObj& object, Crc32& crc);

// The children [begin, end) as AddTreeKeepingRuns adds them, counting those fed; false when one of them
// (or one below it) is summed every time.
bool AddChildRuns(const GameObjChildSet::Item* items, std::size_t begin, std::size_t end, Crc32& crc,
                  uint32_t* fed) {
  bool keepable = true;
  // Only the first line of each child is read when its run is kept.
  constexpr std::size_t kObjectsAhead = 4;
  for (std::size_t i = begin; i < end && i < begin + kObjectsAhead; ++i) PrefetchLine(items[i].second.get());
  for (std::size_t i = begin; i < end; ++i) {
    if (i + kObjectsAhead < end) PrefetchLine(items[i + kObjectsAhead].second.get());
    const GameObj& child = *items[i].second;
    if (child.IsChecksummed() == 0) continue;
    ++*fed;
    if (child.HasKeptRun()) {
      crc.AddRun(child.KeptRun());
      continue;
    }
    const uint32_t type_code = items[i].first.GetTypeCode();
    if (AlwaysSummed(type_code)) {
      crc.AddUInt32(type_code);
      child.AddToCrc(crc);
      if (child.GetChildSet() != nullptr) AddTreeKeepingRuns(child, crc);
      keepable = false;
      continue;
    }
    Crc32 run;
    run.SetRegister(0);
    run.AddUInt32(type_code);
    child.AddToCrc(run);
    const bool below = child.GetChildSet() == nullptr || AddTreeKeepingRuns(child, run);
    const Crc32Run summed = run.AsRun();
    if (below) {
      child.KeepRun(summed);
    } else {
      keepable = false;
    }
    crc.AddRun(summed);
  }
  return keepable;
}

// A set of this many children keeps the runs of blocks of them (GameObjChildSet::RunBlock), until it has
// fewer than half as many again; a block holds about kRunBlockChildren. A side root's thousand parked
// copies then cost some sixty runs and the blocks of the few that changed, where every child's run was
// read and appended.
constexpr std::size_t kRunBlockMinimum = 64;
constexpr std::size_t kRunBlockChildren = 16;
using RunBlock = GameObjChildSet::RunBlock;

// A block of `count` children from `first` on, its run not kept.
RunBlock NewRunBlock(ObjectKey first, std::size_t count) {
  RunBlock block;
  block.first = first;
  block.count = static_cast<uint32_t>(count);
  return block;
}

// The blocks' children in runs of kRunBlockChildren, none kept; a block that `keep` allows and that neither
// grew past twice that nor emptied stays as it is.
template <class Keep>
void SplitRunBlocks(std::vector<RunBlock>& blocks, const GameObjChildSet::Item* items, std::size_t count,
                    Keep keep) {
  std::vector<RunBlock> split;
  split.reserve(count / kRunBlockChildren + 1);
  std::size_t at = 0;
  for (const RunBlock& block : blocks) {
    if (keep(block) && block.count != 0 && block.count <= 2 * kRunBlockChildren) {
      split.push_back(block);
    } else {
      for (std::size_t from = at; from < at + block.count; from += kRunBlockChildren) {
        split.push_back(NewRunBlock(items[from].first, std::min(kRunBlockChildren, at + block.count - from)));
      }
    }
    at += block.count;
  }
  blocks.swap(split);
}

// The children of a large set, block by block: a kept block's run at once, any other's children as
// AddChildRuns adds them, and then its run kept when they all kept theirs.
bool AddChildBlocks(const GameObjChildSet& set, Crc32& crc, uint32_t* fed) {
  const GameObjChildSet::Items list = set.GetItems();
  const GameObjChildSet::Item* const items = list.data();
  const std::size_t count = list.size();
  std::vector<RunBlock>& blocks = set.RunBlocks();
  std::size_t filed = 0;
  for (const RunBlock& block : blocks) filed += block.count;
  if (blocks.empty() || filed != count) {
    blocks.assign(1, NewRunBlock(items[0].first, count));
    SplitRunBlocks(blocks, items, count, [](const RunBlock&) { return false; });
  }
  bool keepable = true;
  bool uneven = false;
  std::size_t at = 0;
  for (RunBlock& block : blocks) {
    if (!block.kept) {
      Crc32 run;
      run.SetRegister(0);
      block.fed = 0;
      block.kept = AddChildRuns(items, at, at + block.count, run, &block.fed);
      block.run = run.AsRun();
      uneven = uneven || block.count == 0 || block.count > 2 * kRunBlockChildren;
    }
    // As if the block's children were fed here.
    crc.AddRun(block.run);
    *fed += block.fed;
    keepable = keepable && block.kept;
    at += block.count;
  }
  if (uneven) SplitRunBlocks(blocks, items, count, [](const RunBlock&) { return true; });
  return keepable;
}

// AddTreeToCrc; false when a child (or one below it) is summed every time, so that the object's own run
// must not be kept either.
bool AddTreeKeepingRuns(const GameObj& object, Crc32& crc) {
  const GameObjChildSet* children = object.GetChildSet();
  if (children == nullptr) return true;
  crc.AddUInt32(static_cast<uint32_t>(children->GetVersion()));
  uint32_t fed = 0;
  bool keepable = true;
  const std::size_t count = children->Size();
  std::vector<RunBlock>& blocks = children->RunBlocks();
  if (!blocks.empty() && count < kRunBlockMinimum / 2) blocks.clear();
  if (count >= kRunBlockMinimum || !blocks.empty()) {
    keepable = AddChildBlocks(*children, crc, &fed);
  } else {
    keepable = AddChildRuns(children->GetItems().data(), 0, count, crc, &fed);
  }
  crc.AddUInt32(fed);
  return keepable;
}

}  // namespace

int32_t AddTreeToCrc(const GameObj& object, Crc32& crc) {
  AddTreeKeepingRuns(object, crc);
  return 1;
}

const GameObj* FindStaleRun(const GameObj& object) {
  const GameObjChildSet* children = object.GetChildSet();
  if (children == nullptr) return nullptr;
  for (const GameObjChildSet::Item& item : children->GetItems()) {
    const GameObj& child = *item.second;
    if (const GameObj* below = FindStaleRun(child)) return below;
    if (!child.HasKeptRun()) continue;
    const Crc32Run whole = WholeRunOf(item.first.GetTypeCode(), child);
    const Crc32Run& kept = child.KeptRun();
    if (whole.value != kept.value || whole.length != kept.length || whole.shift != kept.shift) return &child;
  }
  return nullptr;
}

int32_t AddWholeTreeToCrc(const GameObj& object, Crc32& crc) {
  const GameObjChildSet* children = object.GetChildSet();
  if (children == nullptr) return 1;
  crc.AddUInt32(static_cast<uint32_t>(children->GetVersion()));
  // The checksum carries the count after the children, the saved form before them.
  uint32_t fed = 0;
  // Summing changes no child set: the array and its length are read once, not again after every call.
  const GameObjChildSet::Items& list = children->GetItems();
  const GameObjChildSet::Item* const items = list.data();
  const std::size_t count = list.size();
  // The walk is bound by fetching the scattered objects, not by the CRC: later siblings are asked for ahead
  // in three steps, each far enough behind the one before for its line to have come (the object, then what
  // it points at, then the first entries of its own children), while this child is summed.
  constexpr std::size_t kObjectsAhead = 4;
  constexpr std::size_t kReferentsAhead = 2;
  for (std::size_t i = 0; i < count && i < kObjectsAhead; ++i) PrefetchObject(items[i].second.get());
  for (std::size_t i = 0; i < count && i < kReferentsAhead; ++i) PrefetchReferents(*items[i].second);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kObjectsAhead < count) PrefetchObject(items[i + kObjectsAhead].second.get());
    if (i + kReferentsAhead < count) PrefetchReferents(*items[i + kReferentsAhead].second);
    if (i + 1 < count) {
      if (const GameObjChildSet* next = items[i + 1].second->GetChildSet(); next != nullptr && !next->Empty()) {
        PrefetchLine(next->GetItems().data());
      }
    }
    const GameObj& child = *items[i].second;
    if (child.IsChecksummed() == 0) continue;
    // The key holds the child's type code.
    crc.AddUInt32(items[i].first.GetTypeCode());
    child.AddToCrc(crc);
    // Most objects have no child set, and a tree without one adds nothing: no call for them.
    if (child.GetChildSet() != nullptr) AddWholeTreeToCrc(child, crc);
    ++fed;
  }
  crc.AddUInt32(fed);
  return 1;
}

}  // namespace qor
