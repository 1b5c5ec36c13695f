/*
 * Writes checkpoint files into temporary folders, then reads, lists and prunes them, comparing the
 * results with the metadata and payload that went in. Damaged files are made by encoding a good
 * checkpoint, changing some bytes and, where a check behind the checksum is wanted, setting the
 * trailer again. One table of such files feeds both the reader and the listing, so the two must
 * agree on what is valid. The last test drives the autosave timer with made-up time steps and
 * ticks.
 */
#include "net/checkpoint_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_pattern.h"

namespace qor::net {
namespace {

namespace fs = std::filesystem;

// Returns metadata the writer accepts, so a test can spoil one field and know what caused the
// refusal. The string lengths of 32, 32 and 18 bytes matter: the file size and the byte offsets
// used below are worked out from them.
CheckpointMetadata Metadata(uint64_t created_at = 1700000000, const std::string& campaign = std::string(32, 'c')) {
  CheckpointMetadata metadata;
  metadata.campaignId = campaign;
  metadata.sessionId = std::string(32, 's');
  metadata.gameTick = 1234;
  metadata.side = 2;
  metadata.campaignName = "Campaign of Orvane";  // 18 bytes
  metadata.createdAt = created_at;
  metadata.payloadKind = 1;
  metadata.payloadVersion = 1;
  return metadata;
}

// Since 31 is odd, the values 5, 36, 67 and so on do not repeat within 256 bytes, and a payload
// shifted by a few bytes compares unequal.
Bytes Payload(size_t size) {
  Bytes payload(size);
  for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 31 + 5);
  return payload;
}

// Returns the reader's message, empty on success. Starting from "unset" proves that the reader
// clears the text when it succeeds, and the check inside ties the valid flag to the absence of an
// error in every case.
std::string ReadError(const std::string& path) {
  CheckpointRecord record;
  std::string error = "unset";
  ReadCheckpointFile(path, record, &error);
  EXPECT_EQ(record.valid, error.empty());
  return error;
}

// Keeps the order of the listing, so callers can check it; the random part of written names means
// they compare against names taken from the write results.
std::vector<std::string> Names(const std::vector<CheckpointListEntry>& entries) {
  std::vector<std::string> names;
  for (const CheckpointListEntry& entry : entries) names.push_back(fs::path(entry.path).filename().string());
  return names;
}

// Includes every entry, temporary files and folders too, so leftovers show. Sorting is needed
// because a directory iterator promises no order.
std::vector<std::string> FolderNames(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the CRC trailer right after a change, so a later check than the checksum's is reached.
void Reseal(Bytes& file) {
  // The sum covers everything before the last four bytes and is stored low byte first. The file
  // must therefore hold at least four bytes.
  const uint32_t crc = CheckpointCrc32(ByteSpan(file).first(file.size() - 4));
  for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(CheckpointCrc32Test, IsTheReflectedCrcOfZlib) {
  const std::string check = "123456789";
  // 0xCBF43926 is the well-known check value of this CRC for the nine digits.
  EXPECT_EQ(CheckpointCrc32(ByteSpan(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCBF43926u);
  EXPECT_EQ(CheckpointCrc32({}), 0u);
}

TEST(CheckpointFileTest, AWrittenFileReadsBackExactlyAndHasTheLayoutsLength) {
  test::TempDir dir;
  const Bytes payload = Payload(777);
  // The folder and its parent do not exist yet; the writer has to create both.
  const CheckpointWriteResult written = WriteCheckpointFile(dir.File("saves/lan"), Metadata(), payload, false, 10);
  ASSERT_TRUE(written.ok()) << written.error;
  // The strings take 32 + 32 + 18 = 82 bytes, which leaves 54 fixed bytes, the four of the trailer
  // among them.
  EXPECT_EQ(fs::file_size(written.path), 136u + payload.size());
  CheckpointRecord record;
  std::string error = "unset";
  ReadCheckpointFile(written.path, record, &error);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(record.valid);
  EXPECT_EQ(record.metadata, Metadata());
  EXPECT_EQ(record.automatic, 0);
  EXPECT_EQ(record.path, written.path);
  EXPECT_EQ(record.payload, payload);
  // The trailer sums the payload to its last byte, however short.
  for (const size_t size : {size_t(1), size_t(2)}) {
    const CheckpointWriteResult small =
        WriteCheckpointFile(dir.File("saves/small_" + std::to_string(size)), Metadata(), Payload(size), false, 10);
    ASSERT_TRUE(small.ok()) << small.error;
    // The record still holds the 777-byte payload from before, so the reader must replace old
    // contents and not add to them.
    ReadCheckpointFile(small.path, record, &error);
    EXPECT_EQ(error, "") << size;
    EXPECT_EQ(record.payload, Payload(size)) << size;
  }

  // Unlike the two ids, the campaign name may be empty, and so may the payload.
  CheckpointMetadata unnamed = Metadata();
  unnamed.campaignName.clear();
  const CheckpointWriteResult automatic = WriteCheckpointFile(dir.File("saves/lan"), unnamed, {}, true, 10);
  ASSERT_TRUE(automatic.ok()) << automatic.error;
  ReadCheckpointFile(automatic.path, record);
  ASSERT_TRUE(record.valid);
  EXPECT_EQ(record.metadata, unnamed);
  EXPECT_EQ(record.automatic, 1);
  EXPECT_TRUE(record.payload.empty());
}

// Each case changes one thing in otherwise good metadata. A refusal must leave no path in the
// result and nothing in the folder, so the fields have to be checked before any file is left
// behind.
TEST(CheckpointFileTest, TheWriterRefusesIncompleteOrOversizedMetadata) {
  struct Case {
    const char* what;
    void (*change)(CheckpointMetadata&);
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty campaign id", [](CheckpointMetadata& m) { m.campaignId.clear(); }, "invalid checkpoint metadata"},
      {"empty session id", [](CheckpointMetadata& m) { m.sessionId.clear(); }, "invalid checkpoint metadata"},
      {"side 0", [](CheckpointMetadata& m) { m.side = 0; }, "invalid checkpoint metadata"},
      {"side 3", [](CheckpointMetadata& m) { m.side = 3; }, "invalid checkpoint metadata"},
      {"kind 0", [](CheckpointMetadata& m) { m.payloadKind = 0; }, "invalid checkpoint metadata"},
      {"version 0", [](CheckpointMetadata& m) { m.payloadVersion = 0; }, "invalid checkpoint metadata"},
      {"4097-byte id", [](CheckpointMetadata& m) { m.campaignId.assign(4097, 'x'); }, "checkpoint exceeds size limit"},
      {"4097-byte session", [](CheckpointMetadata& m) { m.sessionId.assign(4097, 'x'); }, "checkpoint exceeds size limit"},
      {"4097-byte name", [](CheckpointMetadata& m) { m.campaignName.assign(4097, 'x'); }, "checkpoint exceeds size limit"},
      {"4096-byte strings", [](CheckpointMetadata& m) {
         // All three strings sit at their limit together, which shows that 4096 bytes applies to
         // each string and not to their sum.
         m.campaignId.assign(4096, 'a');
         m.sessionId.assign(4096, 'b');
         m.campaignName.assign(4096, 'n');
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    CheckpointMetadata metadata = Metadata();
    c.change(metadata);
    const CheckpointWriteResult result = WriteCheckpointFile(dir.path().string(), metadata, Payload(3), false, 10);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.path.empty(), !std::string(c.error).empty());
    EXPECT_EQ(FolderNames(dir).size(), std::string(c.error).empty() ? 1u : 0u);
  }
}

TEST(CheckpointFileTest, PayloadsUpToTheLimitPassAndOneByteMoreIsRefused) {
  test::TempDir dir;
  // Marks every 64 KiB, so a payload shifted or cut anywhere reads back different.
  Bytes largest;
  // Room for one more byte, so the push_back below does not copy the whole payload to a larger
  // block.
  largest.reserve(kMaxCheckpointPayload + 1);
  largest.assign(kMaxCheckpointPayload, 0x5A);
  for (size_t i = 0; i < largest.size(); i += 65536) largest[i] = static_cast<uint8_t>(i >> 16);
  largest.back() = 0xEE;
  const CheckpointWriteResult written = WriteCheckpointFile(dir.path().string(), Metadata(), largest, false, 10);
  ASSERT_TRUE(written.ok()) << written.error;
  CheckpointRecord record;
  ReadCheckpointFile(written.path, record);
  ASSERT_TRUE(record.valid);
  EXPECT_TRUE(record.payload == largest);
  // Drops the large payload that was read back before the next write is tried.
  record = CheckpointRecord();
  largest.push_back(0);
  EXPECT_EQ(WriteCheckpointFile(dir.path().string(), Metadata(), largest, false, 10).error,
            "checkpoint exceeds size limit");
  EXPECT_EQ(FolderNames(dir).size(), 1u);
}

// One file image and the message the reader must give for it. An empty message marks a file that
// is accepted, and the listing test relies on that to work out which names to expect.
struct ReaderCase {
  const char* what;
  Bytes bytes;
  const char* error;
};

// Files the reader refuses, one for each of its checks, and a good one.
std::vector<ReaderCase> ReaderCases() {
  using Case = ReaderCase;
  const Bytes good = EncodeCheckpoint(Metadata(), Payload(40), true);
  std::vector<Case> cases;
  // One byte short of the 54 fixed bytes, so the size is refused before any field is looked at.
  cases.push_back({"53 bytes", Bytes(good.begin(), good.begin() + 53), "invalid checkpoint size"});
  Bytes magic = good;
  magic[3] = '2';
  // The trailer is spoiled as well and not set again: the signature message must win, which shows
  // that the signature is checked before the checksum.
  magic.back() ^= 0xFF;
  cases.push_back({"bad magic and trailer", magic, "invalid checkpoint signature"});
  Bytes envelope = good;
  envelope[4] = 2;
  Reseal(envelope);
  cases.push_back({"envelope 2", envelope, "unsupported checkpoint envelope"});
  Bytes automatic = good;
  // Byte 8 is the automatic flag, which may be 0 or 1.
  automatic[8] = 2;
  Reseal(automatic);
  cases.push_back({"automatic 2", automatic, "malformed checkpoint metadata"});
  Bytes short_payload = good;
  // The offset is 42 + 82 = 124, the low byte of the payload length, which was 40. The reader must
  // require the length to match the bytes present exactly, not merely to fit within them.
  short_payload[42 + 32 + 32 + 18] = 39;  // one less than the bytes before the trailer
  Reseal(short_payload);
  cases.push_back({"payload length one short", short_payload, "invalid checkpoint payload or metadata"});
  Bytes side = good;
  side[9] = 0;
  Reseal(side);
  cases.push_back({"side 0", side, "invalid checkpoint payload or metadata"});
  CheckpointMetadata empty_id = Metadata();
  empty_id.campaignId.clear();
  // EncodeCheckpoint does not refuse bad metadata as WriteCheckpointFile does, so it can build
  // files with a correct checksum that the writer would never produce.
  cases.push_back({"empty id", EncodeCheckpoint(empty_id, Payload(4), false), "invalid checkpoint payload or metadata"});
  CheckpointMetadata long_id = Metadata();
  long_id.campaignId.assign(4097, 'x');
  cases.push_back({"4097-byte id", EncodeCheckpoint(long_id, Payload(4), false), "malformed checkpoint metadata"});
  CheckpointMetadata long_name = Metadata();
  long_name.campaignName.assign(4097, 'x');
  cases.push_back({"4097-byte name", EncodeCheckpoint(long_name, {}, false), "malformed checkpoint metadata"});
  // Fifty bytes and a four-byte trailer make 54, just enough to pass the size check. The strings
  // still claim 82 bytes, so reading them must stop at the trailer.
  Bytes cut_strings(good.begin(), good.begin() + 50);
  AppendU32(cut_strings, 0);
  Reseal(cut_strings);
  cases.push_back({"strings run into the trailer", cut_strings, "malformed checkpoint metadata"});
  cases.push_back({"good", good, ""});
  // Files longer than the pieces a listing reads them in.
  const Bytes large = EncodeCheckpoint(Metadata(1700000001), Payload(0x280000 + 3), false);
  Bytes large_flipped = large;
  // The trailer is the last four bytes, so five from the end is the last payload byte. It is not
  // resealed, and a checksum that skipped the final piece would miss the change.
  large_flipped[large.size() - 5] ^= 0x40;
  cases.push_back({"a large file's last payload byte flipped", large_flipped, "checkpoint checksum mismatch"});
  Bytes large_trailer = large;
  large_trailer.back() ^= 0x01;
  cases.push_back({"a large file's trailer flipped", large_trailer, "checkpoint checksum mismatch"});
  cases.push_back({"a large file", large, ""});
  // A file whose head at its longest holds part of the trailer.
  CheckpointMetadata longest = Metadata(1700000002);
  longest.campaignId.assign(4096, 'i');
  longest.sessionId.assign(4096, 's');
  longest.campaignName.assign(4096, 'n');
  cases.push_back({"the longest strings and a 2-byte payload", EncodeCheckpoint(longest, Payload(2), true), ""});
  return cases;
}

TEST(CheckpointFileTest, TheReaderChecksInItsOrder) {
  test::TempDir dir;
  for (const ReaderCase& c : ReaderCases()) {
    // The file is written under the same name each time, so the case name is what tells failures
    // apart.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadError(dir.Write("case.qcp", c.bytes)), c.error);
  }
  EXPECT_EQ(ReadError(dir.File("missing.qcp")), "checkpoint file unavailable or too large");
  // A folder can carry the right extension, and it must give the same message as a file that is
  // not there.
  fs::create_directory(dir.File("folder.qcp"));
  EXPECT_EQ(ReadError(dir.File("folder.qcp")), "checkpoint file unavailable or too large");
}

TEST(CheckpointFileTest, FlippingAnyByteGivesAChecksumMismatch) {
  test::TempDir dir;
  const Bytes good = EncodeCheckpoint(Metadata(), Payload(6), false);
  // Bytes 0 to 3 are the signature, which has its own message. From byte 4 on, the flip also hits
  // the version, the flags, the lengths and the trailer, so the checksum has to be compared before
  // any of those fields is judged.
  for (size_t i = 4; i < good.size(); ++i) {
    Bytes flipped = good;
    flipped[i] ^= 0x01;
    ASSERT_EQ(ReadError(dir.Write("flipped.qcp", flipped)), "checkpoint checksum mismatch") << "byte " << i;
  }
}

TEST(CheckpointFileTest, NamesCarryKindTimeAndTemporaryStemAndTwoInOneSecondListGreaterNameFirst) {
  test::TempDir dir;
  // Both writes share kind and second, so only the six characters at the end of the stem can keep
  // the second from taking the first one's name.
  const CheckpointWriteResult first = WriteCheckpointFile(dir.path().string(), Metadata(1700000000), {}, true, 10);
  const CheckpointWriteResult second = WriteCheckpointFile(dir.path().string(), Metadata(1700000000), {}, true, 10);
  const CheckpointWriteResult manual = WriteCheckpointFile(dir.path().string(), Metadata(1700000001), {}, false, 10);
  ASSERT_TRUE(first.ok() && second.ok() && manual.ok());
  const std::string automatic_name = "auto-1700000000-qcp[A-Za-z0-9]{6}\\.qcp";
  EXPECT_TRUE(test::MatchesPattern(fs::path(first.path).filename().string(), automatic_name)) << first.path;
  EXPECT_TRUE(test::MatchesPattern(fs::path(second.path).filename().string(), automatic_name)) << second.path;
  EXPECT_TRUE(test::MatchesPattern(fs::path(manual.path).filename().string(),
                                   "manual-1700000001-qcp[A-Za-z0-9]{6}\\.qcp"));
  EXPECT_NE(first.path, second.path);
  // Nothing replaced, no temporary file left.
  EXPECT_EQ(FolderNames(dir).size(), 3u);
  const std::vector<std::string> listed = Names(ListCheckpointFiles(dir.path().string()));
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], fs::path(manual.path).filename().string());
  const std::string a = fs::path(first.path).filename().string();
  const std::string b = fs::path(second.path).filename().string();
  // Those characters differ from run to run, so which of the two files lists first is worked out
  // from the names and not from the order of writing.
  EXPECT_EQ(listed[1], std::max(a, b));
  EXPECT_EQ(listed[2], std::min(a, b));
}

TEST(CheckpointFileTest, TheListingOrdersByTimeAsSignedThenByNameDescending) {
  CheckpointListEntry older{Metadata(100), 1, "/x/auto-100-qcpAAAAAA.qcp"};
  CheckpointListEntry newer{Metadata(200), 1, "/x/auto-200-qcpAAAAAA.qcp"};
  // Stored unsigned, -5 is a huge number and would list first. Compared as signed, it is older
  // than 100 and lists after it.
  CheckpointListEntry negative{Metadata(static_cast<uint64_t>(-5)), 1, "/x/auto--5-qcpAAAAAA.qcp"};
  // Its name lacks the last letter of the older entry's name, so it is the smaller one and lists
  // later. Its folder /y would put it first if whole paths were compared, which shows that only
  // the file name counts.
  CheckpointListEntry prefix{Metadata(100), 1, "/y/auto-100-qcpAAAAAA.qc"};
  EXPECT_TRUE(CheckpointListOrder(newer, older));
  EXPECT_FALSE(CheckpointListOrder(older, newer));
  EXPECT_TRUE(CheckpointListOrder(older, negative));
  EXPECT_TRUE(CheckpointListOrder(older, prefix));
  EXPECT_FALSE(CheckpointListOrder(prefix, older));
  // Sorting needs a strict order, in which no entry comes before itself.
  EXPECT_FALSE(CheckpointListOrder(older, older));
}

TEST(CheckpointFileTest, KeepTenRemovesOnlyTheCampaignsOldestAutomaticCheckpoint) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string campaign_b(32, 'b');
  // Older than all the checkpoints that follow, as are the manual one and the broken file below.
  // Pruning by age alone, without regard to campaign, kind and validity, would remove these first.
  const CheckpointWriteResult other = WriteCheckpointFile(folder, Metadata(1, campaign_b), {}, true, 10);
  const CheckpointWriteResult manual = WriteCheckpointFile(folder, Metadata(2), {}, false, 10);
  const std::string broken = dir.Write("auto-3-qcpBROKEN.qcp", std::string("not a checkpoint"));
  std::vector<std::string> automatic;
  for (uint64_t second = 10; second < 20; ++second) {
    const CheckpointWriteResult result = WriteCheckpointFile(folder, Metadata(second), {}, true, 10);
    ASSERT_TRUE(result.ok());
    automatic.push_back(result.path);
  }
  // Ten automatic checkpoints and the three files above: exactly at the limit, so nothing has been
  // removed yet.
  EXPECT_EQ(FolderNames(dir).size(), 13u);
  // The eleventh automatic checkpoint pushes out the one from second 10, so the folder stays at 13
  // files.
  const CheckpointWriteResult eleventh = WriteCheckpointFile(folder, Metadata(20), {}, true, 10);
  ASSERT_TRUE(eleventh.ok());
  EXPECT_FALSE(fs::exists(automatic[0]));
  for (size_t i = 1; i < automatic.size(); ++i) EXPECT_TRUE(fs::exists(automatic[i])) << i;
  EXPECT_TRUE(fs::exists(eleventh.path));
  EXPECT_TRUE(fs::exists(other.path));
  EXPECT_TRUE(fs::exists(manual.path));
  EXPECT_TRUE(fs::exists(broken));
  EXPECT_EQ(FolderNames(dir).size(), 13u);

  // Keep 0 counts as 1: only the new automatic checkpoint of the campaign stays.
  const CheckpointWriteResult alone = WriteCheckpointFile(folder, Metadata(30), {}, true, 0);
  ASSERT_TRUE(alone.ok());
  size_t campaign_automatic = 0;
  for (const CheckpointListEntry& entry : ListCheckpointFiles(folder)) {
    if (entry.automatic == 1 && entry.metadata.campaignId == Metadata().campaignId) ++campaign_automatic;
  }
  EXPECT_EQ(campaign_automatic, 1u);
  EXPECT_TRUE(fs::exists(alone.path));
  EXPECT_TRUE(fs::exists(other.path));
  EXPECT_TRUE(fs::exists(manual.path));
  EXPECT_TRUE(fs::exists(broken));
}

// All the files go into one folder under different names, so a refused file must not end the
// listing or hide the good ones next to it.
TEST(CheckpointFileTest, TheListingTakesExactlyTheFilesTheReaderTakes) {
  test::TempDir dir;
  std::vector<std::string> taken;
  int number = 0;
  for (const ReaderCase& c : ReaderCases()) {
    const std::string name = "case-" + std::to_string(++number) + ".qcp";
    dir.Write(name, c.bytes);
    if (std::string(c.error).empty()) taken.push_back(name);
  }
  std::vector<std::string> listed = Names(ListCheckpointFiles(dir.path().string()));
  std::sort(listed.begin(), listed.end());
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(listed, taken);
}

TEST(CheckpointFileTest, PruningCountsOnlyValidCheckpointsOfTheCampaignKindAndSession) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  CheckpointMetadata other_session = Metadata(1700000050);
  other_session.sessionId = std::string(32, 'o');
  dir.Write("other-session.qcp", EncodeCheckpoint(other_session, Payload(3), false));
  dir.Write("other-campaign.qcp", EncodeCheckpoint(Metadata(1700000051, std::string(32, 'd')), Payload(3), false));
  dir.Write("automatic.qcp", EncodeCheckpoint(Metadata(1700000052), Payload(3), true));
  // A newer manual one of the session whose checksum fails: not counted, and not removed.
  Bytes damaged = EncodeCheckpoint(Metadata(1700000099), Payload(3), false);
  // The three payload bytes start at offset 132, so this changes the middle one. The trailer is
  // left as it was, and the checksum fails.
  damaged[133] ^= 1;
  dir.Write("damaged.qcp", damaged);
  std::vector<std::string> kept_manual;
  for (uint64_t i = 0; i < 5; ++i) {
    const CheckpointWriteResult written = WriteCheckpointFile(folder, Metadata(1700000000 + i), Payload(3), false, 10);
    ASSERT_TRUE(written.ok());
    if (i >= 2) kept_manual.push_back(fs::path(written.path).filename().string());
    // Runs after each write, keeping three manual checkpoints. The fourth write removes the first
    // file and the fifth removes the second, which leaves those with i from 2 to 4.
    PruneCheckpointFiles(folder, std::string(32, 'c'), std::string(32, 's'), false, written.path, 3);
  }
  std::vector<std::string> expected = {"automatic.qcp", "damaged.qcp", "other-campaign.qcp", "other-session.qcp"};
  expected.insert(expected.end(), kept_manual.begin(), kept_manual.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(dir), expected);
  // Without a session every session's manual checkpoints of the campaign count.
  PruneCheckpointFiles(folder, std::string(32, 'c'), std::string(), false, dir.File(kept_manual.back()), 1);
  expected = {"automatic.qcp", "damaged.qcp", "other-campaign.qcp", kept_manual.back()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(dir), expected);
}

TEST(CheckpointFileTest, TheListingTakesRegularDotQcpFilesOnlyAndPassesOverADanglingLink) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const CheckpointWriteResult written = WriteCheckpointFile(folder, Metadata(5), Payload(10), false, 10);
  ASSERT_TRUE(written.ok());
  const Bytes file = EncodeCheckpoint(Metadata(6), Payload(10), true);
  dir.Write("copied under another name.qcp", file);
  dir.Write("upper.QCP", file);
  dir.Write("no-extension", file);
  fs::create_directory(dir.File("folder.qcp"));
  // Links named to come first and last: wherever the folder puts it, only the dangling one is passed over.
  fs::create_symlink(dir.File("gone"), dir.File("a-dangling.qcp"));
  fs::create_symlink(dir.File("gone"), dir.File("z-dangling.qcp"));
  // A link to a good checkpoint is followed and listed as an entry of its own, under the link's
  // name.
  fs::create_symlink(written.path, dir.File("linked.qcp"));
  const std::vector<CheckpointListEntry> entries = ListCheckpointFiles(folder);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(fs::path(entries[0].path).filename(), "copied under another name.qcp");
  EXPECT_EQ(entries[0].metadata, Metadata(6));
  EXPECT_EQ(entries[0].automatic, 1);
  const std::vector<std::string> rest = {fs::path(entries[1].path).filename().string(),
                                         fs::path(entries[2].path).filename().string()};
  // Both entries carry time 5, so the names decide: "manual" is greater than "linked" and comes
  // first.
  EXPECT_EQ(rest, (std::vector<std::string>{fs::path(written.path).filename().string(), "linked.qcp"}));
  EXPECT_TRUE(ListCheckpointFiles(dir.File("missing")).empty());
}

TEST(CheckpointFileTest, AWriteThatFailsLeavesNoTemporaryFileAndEveryCheckpointAsItWas) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  // Written with a keep of 1, like the failing write below. Had that write pruned before it had a
  // finished file, this checkpoint would be gone.
  const CheckpointWriteResult kept = WriteCheckpointFile(folder, Metadata(1), {}, true, 1);
  ASSERT_TRUE(kept.ok());
  // A file size limit makes the write itself fail.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write call returns an error that the writer can handle.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Well under the 20000-byte payload, so the write is sure to hit the limit.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const CheckpointWriteResult failed = WriteCheckpointFile(folder, Metadata(2), Payload(20000), true, 1);
  // The limit holds for the whole process, so it is put back before anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(failed.error, "could not write checkpoint");
  EXPECT_EQ(failed.path, "");
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{fs::path(kept.path).filename().string()}));

  dir.Write("blocker", std::string("a file where the folder should be"));
  // A folder cannot be made below a regular file, so this fails before any checkpoint is written.
  const CheckpointWriteResult blocked = WriteCheckpointFile(dir.File("blocker/sub"), Metadata(3), {}, false, 1);
  // The file system's own text, naming the folder it could not make.
  EXPECT_NE(blocked.error.find(dir.File("blocker/sub")), std::string::npos) << blocked.error;
  EXPECT_EQ(blocked.path, "");
}

// A checkpoint write removes the checkpoint temporaries a killed writer left in its folder, and no other
// file there.
TEST(CheckpointFileTest, TheNextCheckpointRemovesAKilledWritersTemporaryAndNoOtherFile) {
  test::TempDir dir;
  // The stem "qcp" with six characters and no extension is what the writer uses for its temporary
  // files. The next name has five characters, so it does not match and has to stay.
  dir.Write("qcpAb3xY9", std::string("half a checkpoint"));
  dir.Write("qcpAb3xY", std::string("not ours"));
  dir.Write("GAME3.tmp.1.2", std::string("a save's temporary, not the checkpoints' writer's"));
  // A running writer's, held under its lock.
  const int live = ::open(dir.File("qcpLive00").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(live, 0);
  // An flock lock belongs to the open file, so the writer's own attempt through another descriptor
  // is refused even within this process. That is how it can tell a temporary in use from an
  // abandoned one, and why the descriptor stays open until the write is done.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const CheckpointWriteResult written = WriteCheckpointFile(dir.path().string(), Metadata(), {}, false, 1);
  ::close(live);
  ASSERT_TRUE(written.ok()) << written.error;
  std::vector<std::string> names = FolderNames(dir);
  // The new checkpoint's name is partly random, so it is taken out before the fixed names are
  // compared.
  std::erase(names, fs::path(written.path).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"GAME3.tmp.1.2", "qcpAb3xY", "qcpLive00"}));
}

TEST(AutosaveTimerTest, CountsOnlyActiveIdleTimeAtANewTickAndStaysDueUntilRestart) {
  AutosaveTimer timer;
  // The interval is 100, and the arguments of IsDue are the time step, active, busy and the
  // current tick. The two calls of 1000 add nothing; then 99 + 0 + 1 reaches 100 and the timer is
  // due.
  timer.Init(100);
  EXPECT_FALSE(timer.IsDue(1000, true, true, 5));     // busy: not counted
  EXPECT_FALSE(timer.IsDue(1000, false, false, 5));   // inactive: not counted
  EXPECT_EQ(timer.accumulated(), 0);
  EXPECT_FALSE(timer.IsDue(99, true, false, 5));
  EXPECT_FALSE(timer.IsDue(-50, true, false, 5));     // a negative step counts nothing
  EXPECT_TRUE(timer.IsDue(1, true, false, 5));
  // Asking does not use up the time: the total stays until Restart, so a checkpoint that could not
  // be taken at once is still due at the next call.
  EXPECT_TRUE(timer.IsDue(0, true, false, 6));        // due stays due
  EXPECT_FALSE(timer.IsDue(0, true, true, 6));        // but never while busy
  // Clears the total and remembers tick 6 as the one already saved.
  timer.Restart(6);
  EXPECT_EQ(timer.lastTick(), 6u);
  // The time does count here, though the answer is no. That is why the next call is due with a
  // step of 0 as soon as the tick is 7.
  EXPECT_FALSE(timer.IsDue(1000000, true, false, 6));  // the tick has not moved since the checkpoint
  EXPECT_TRUE(timer.IsDue(0, true, false, 7));
  // A second Init starts afresh, with the remembered tick back at 0.
  timer.Init(50);
  EXPECT_EQ(timer.interval(), 50);
  EXPECT_EQ(timer.lastTick(), 0u);
  EXPECT_FALSE(timer.IsDue(49, true, false, 0));
  // The total is now 98, past the interval of 50, but tick 0 equals the remembered tick, so the
  // timer waits until the tick becomes 1.
  EXPECT_FALSE(timer.IsDue(49, true, false, 0));
  EXPECT_TRUE(timer.IsDue(0, true, false, 1));
}

}  // namespace
}  // namespace qor::net
