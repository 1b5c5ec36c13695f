// The saved form and the checksum of an object's child tree, which follows each GameRoot copy in a
// saved game, a checkpoint or a LAN replica.
//
// Child tree of an object, in save-stream words: has-children flag (1 when the object has a child
// set, even an empty one; else 0 and nothing more); the set's version word; the child count; a
// position marker when the count is nonzero; then per child in ascending key order its type code,
// its own saved form (GameObj::Write) and its child tree.
#pragma once

#include <cstdint>

namespace qor {

class Crc32;
class GameObj;
namespace io {
class istream;
class ostream;
}  // namespace io

// Real trees are under 10 deep; a saved tree is outside input, so loading stops well before the
// recursion could exhaust the stack. Objects lie at most this many levels below the tree's owner.
inline constexpr int32_t kMaxTreeDepth = 32;
// Far above any campaign's few thousand objects per parent; a hostile count fails at once.
inline constexpr uint32_t kMaxTreeChildren = 0x100000;

// Reads the object's child tree, creating each child through the object factory; every child's
// Read files it in the registry. Answers 1 when the whole tree was read. Any failure (short read,
// marker mismatch, unknown type code, a child that fails to read or to join its siblings, a count
// or depth past the bounds) sets the stream's fail bit and answers 0. A child that failed is
// removed from the registry and deleted; the children read before it stay in the tree. When the
// tree has a child set, children the object already had are removed from the registry and deleted
// first.
int32_t ReadTree(GameObj* object, io::istream& in);
// Writes the object's child tree; stops at the first failure and answers 0. A tree deeper than
// kMaxTreeDepth, or a set above kMaxTreeChildren, is refused with the fail bit, since it could not
// be loaded again.
int32_t WriteTree(const GameObj& object, io::ostream& out);
// Feeds the child tree to the checksum: the version word, then per checksummed child its type
// code, its AddToCrc and its own tree, then the number of children fed. Nothing without a child
// set. Answers 1.
// A child whose run is kept (GameObj::KeptRun) is appended as that run; any other is summed and its run
// kept. The same bytes as AddWholeTreeToCrc, which sums every object and keeps nothing: the check of the
// kept runs.
int32_t AddTreeToCrc(const GameObj& object, Crc32& crc);
int32_t AddWholeTreeToCrc(const GameObj& object, Crc32& crc);
// The first copy at or under `object` whose kept run differs from its subtree summed whole; null when every
// kept run holds. For reporting a write that did not mark its copy.
const GameObj* FindStaleRun(const GameObj& object);

}  // namespace qor
