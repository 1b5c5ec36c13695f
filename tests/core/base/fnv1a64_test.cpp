// The FNV-1a 64-bit hash against the published vectors.
#include "core/base/fnv1a64.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qor {
namespace {

uint64_t HashOf(std::string_view text) {
  return Fnv1a64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(Fnv1a64, MatchesThePublishedVectors) {
  // No bytes means no hashing step, so the result is the 64-bit offset basis itself.
  EXPECT_EQ(HashOf(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(HashOf("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(HashOf("foobar"), 0x85944171f73967e8ULL);
}

TEST(Fnv1a64, TakesEachByteAsUnsigned) {
  // Taken as signed, 0xff and 0x80 would be sign-extended and the XOR would also flip high bits of
  // the hash.
  const std::vector<uint8_t> bytes = {0xff, 0x00, 0x80};
  EXPECT_EQ(Fnv1a64(bytes), 0xf920891be415651eULL);
}

TEST(Fnv1a64, TheRunningFormOverPiecesEqualsTheHashOfTheWhole) {
  const std::vector<uint8_t> foo = {'f', 'o', 'o'};
  const std::vector<uint8_t> bar = {'b', 'a', 'r'};
  Fnv1a64Stream stream;
  EXPECT_EQ(stream.Value(), 0xcbf29ce484222325ULL);
  stream.Feed(foo);
  // An empty piece must leave the running value as it was.
  stream.Feed({});
  stream.Feed(bar);
  EXPECT_EQ(stream.Value(), HashOf("foobar"));
}

}  // namespace
}  // namespace qor
