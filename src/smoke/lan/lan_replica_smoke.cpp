// The LAN replica self-test.
#include "smoke/lan/lan_replica_smoke.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/file_stream.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_notifs.h"
#include "core/objects/object_registry.h"
#include "net/message_codec.h"
#include "net/world_replica.h"
#include "net/world_replica_reconciliation.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_status_window.h"

namespace qor::smoke {

namespace {

// Runs four checks in turn against a loaded campaign, the first failed one ending the run with an
// exception. Messages, key-pair notices and the full save are each written twice, once in memory
// and once in the classic stream form, and the bytes compared. The last check captures the world
// as a packet, changes it, rolls it back and applies the packet, so one process plays both sender
// and receiver. The baseline snapshot taken at its start is what each malformed packet, clone
// removal and deletion is measured against, so the steps must keep their order.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error("LAN replica smoke: " + message); }

// This is a function and not a macro, so the calls with side effects that callers put in the
// condition are carried out whatever their outcome.
void Check(bool condition, const char* message) {
  if (!condition) Fail(message);
}

// The legacy form of a nullable key pair: the header, the key, and old and new as plain integers, written
// by the integer-pair writer. Only its stream form is used; every other operation does nothing.
class LegacyKeyPairEncoding final : public IntPairPayload {
 public:
  // These two overrides touch no stream. Callers must name IntPairPayload::Read and
  // IntPairPayload::Write outright to reach the real form.
  int32_t Read(io::istream&) override { return 1; }
  int32_t Write(io::ostream&) const override { return 1; }
  int32_t GetCode() const override { return 0x300; }
  int32_t GetSequenceKind() const override { return 1; }
  void ResolveKeys() override {}
  void Dispatch(UiNotifHandlers&) const override {}
  void DispatchGeneric(UiNotice*) const override {}
};

// In bytes: 64 MiB for a single message or notice, 256 MiB for a whole save.
constexpr uint64_t kMessageLimit = 0x4000000;
constexpr uint64_t kFullSaveLimit = 0x10000000;
// Type 0x90 in the top byte and instance 17 (0x11) in the low 24 bits, the same split CreateClone
// uses when it masks a key with 0xFFFFFF.
constexpr uint32_t kSampleSystemKey = 0x90000011u;

// The bytes a classic in-memory stream holds; the stream keeps ownership of its buffer.
std::vector<uint8_t> StreamBytes(io::strstream& stream) {
  const char* data = stream.str();
  const int count = stream.pcount();
  std::vector<uint8_t> bytes;
  // A null buffer or a count of zero gives an empty vector, which the callers check for
  // themselves.
  if (data != nullptr && count > 0) bytes.assign(data, data + count);
  // str() froze the buffer, which would leave the caller to free it. Unfreezing hands it back to
  // the stream, and comes after the copy because the pointer is not to be relied on from here on.
  stream.rdbuf()->freeze(0);
  return bytes;
}

// Message codec against the classic stream form, then its refusal of a trailing and a missing byte.
void CheckMessageCodec() {
  // An id already filed keeps its factory.
  RegisterMessageFactory(NetMsg4::kTypeId, &MakeMessage<NetMsg4>);
  // Every field compared after the roundtrip gets a value of its own here, so a skipped or swapped
  // field shows. 431 is exact in a float, so plain equality will do.
  NetMsg4 sample;
  sample.SetTick(729);
  sample.SetChoice(3);
  sample.SetWeight(431.0f);
  sample.SetBattleKey(ObjectKey::Make(0x90, 17));

  io::strstream legacy_stream;
  // The codec's bytes are compared with the type id followed by the message body, so the id is
  // written by hand ahead of Save.
  WriteInt32(legacy_stream, NetMsg4::kTypeId);
  Check(sample.Save(legacy_stream) != 0, "legacy message Write failed");
  const std::vector<uint8_t> legacy = StreamBytes(legacy_stream);
  Check(!legacy.empty(), "legacy message produced no bytes");

  net::MessageCodec codec;
  Check(codec.Encode(&sample) && codec.valid() != 0 && codec.data() != nullptr && codec.size() == legacy.size(),
        "memory message serialization failed");
  // A copy of its own, because the refusal checks below load other bytes into this same codec
  // while still reading from `encoded`.
  const std::vector<uint8_t> encoded(codec.data(), codec.data() + codec.size());
  Check(encoded == legacy, "memory message bytes differ from legacy serialization");

  std::unique_ptr<MessageBase> decoded;
  // No SetBytes comes before this: the codec decodes the bytes it still holds from Encode.
  Check(codec.Decode(&decoded) && decoded != nullptr, "memory message roundtrip failed");
  // The cast also proves that the type id led to the right factory; another message type gives
  // null and fails the next check.
  const auto* message = dynamic_cast<const NetMsg4*>(decoded.get());
  // A NaN on either side compares unequal.
  Check(message != nullptr && message->GetTick() == sample.GetTick() && message->GetChoice() == sample.GetChoice() &&
            message->GetWeight() == sample.GetWeight() && message->GetBattleKey() == sample.GetBattleKey(),
        "memory message fields differ after roundtrip");

  // The lambda answers true when decoding succeeds or when an object was handed out, so a refusal
  // that still leaves a message behind counts as a failure too.
  ExpectPartialMessagesRefused(encoded, [&codec](std::span<const uint8_t> bytes) {
    codec.SetBytes(bytes.data(), bytes.size());
    std::unique_ptr<MessageBase> taken;
    return codec.Decode(&taken) || taken != nullptr;
  });
}

// Fills the payload's header (19, 23, 29, 31, 37, key 0x91:4) and old and new words through `read`, the
// payload's own reader of that form.
template <class Read>
void ReadSampleNotice(uint32_t old_word, uint32_t new_word, Read read) {
  // Both payload classes are filled from the same eight words, so a later difference in output can
  // only come from their own readers and writers.
  io::MemoryWriter form(kMessageLimit);
  for (int32_t word : {19, 23, 29, 31, 37}) WriteInt32(form, word);
  WriteInt32(form, static_cast<int32_t>(ObjectKey::Make(0x91, 4).Value()));
  WriteInt32(form, static_cast<int32_t>(old_word));
  WriteInt32(form, static_cast<int32_t>(new_word));
  const std::vector<uint8_t> bytes = form.TakeBytes();
  // The reader works on the local `bytes`, so `read` must take all it needs before this function
  // returns.
  io::MemoryReader reader(bytes);
  read(reader.Stream());
}

// The key-pair notice against the legacy nullable-key form, for no key, the null key and a real key.
void CheckKeyPairNotices() {
  // The three rounds give the old and new pairs (0, null key), (null key, 0) and (0x90000011, 0),
  // so both empty forms are seen on either side of the pair.
  for (uint32_t old_word : {0u, ObjectKey::kNullValue, kSampleSystemKey}) {
    const uint32_t new_word = old_word == 0 ? ObjectKey::kNullValue : 0u;
    UiNotif300 notice;
    // The qualified name calls the base class's reader directly, past any override. For the legacy
    // class below this is essential, as its own Read takes nothing from the stream.
    ReadSampleNotice(old_word, new_word, [&](io::istream& in) { notice.KeyPairPayload::Read(in); });
    LegacyKeyPairEncoding legacy;
    ReadSampleNotice(old_word, new_word, [&](io::istream& in) { legacy.IntPairPayload::Read(in); });

    io::MemoryWriter keyed(kMessageLimit);
    io::MemoryWriter plain(kMessageLimit);
    notice.KeyPairPayload::Write(keyed);
    const int32_t plain_written = legacy.IntPairPayload::Write(plain);
    // Both spans look into the writers' buffers, so the writers must outlive them; `a` is read
    // again for the roundtrip.
    const std::span<const uint8_t> a = keyed.GetBytes();
    const std::span<const uint8_t> b = plain.GetBytes();
    // The sizes are compared before std::equal, which takes its length from the first range alone
    // and would run past a shorter second one.
    Check(plain_written != 0 && io::IsStreamGood(keyed) != 0 && io::IsStreamGood(plain) != 0 &&
              a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()),
          "key-pair UI notice differs from legacy nullable-key encoding");

    io::MemoryReader reader(a);
    UiNotif300 read;
    read.KeyPairPayload::Read(reader);
    // Being at the end as well as good shows that the reader took exactly the bytes the writer
    // made, with none left over.
    Check(io::IsStreamGood(reader) != 0 && reader.AtEnd() != 0 && read.GetObjectKey() == notice.GetObjectKey() &&
              read.GetOldKey() == notice.GetOldKey() && read.GetNewKey() == notice.GetNewKey() &&
              read.GetSequenceNumber() == notice.GetSequenceNumber() && read.GetSpare() == notice.GetSpare(),
          "key-pair UI notice roundtrip failed");
  }
}

std::filesystem::path ParityFilePath() {
  // The clock count and a random draw both go into the name, so that two runs sharing the
  // temporary folder are unlikely to meet on one file.
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  std::random_device device;
  const unsigned draw = device();
  return std::filesystem::temp_directory_path() /
         ("qor-full-save-parity-" + std::to_string(nanoseconds.count()) + "-" + std::to_string(draw) + ".sav");
}

// A full save into memory and through a classic file stream must be the same bytes.
void CheckFullSaveParity() {
  // The same driver is saved twice with no step in between, so the state is the same both times
  // and only the kind of stream differs.
  GameStepDriver* driver = CurrentStepDriver();
  Check(driver != nullptr, "requires a loaded step driver");
  io::MemoryWriter memory(kFullSaveLimit);
  Check(driver->Save(memory) != 0 && io::IsStreamGood(memory) != 0, "memory full-save serialization failed");
  const std::span<const uint8_t> in_memory = memory.GetBytes();

  const std::filesystem::path path = ParityFilePath();
  {
    io::ofstream file(path.string().c_str(), io::ios::out | io::ios::binary, 0x180);
    Check(file.rdstate() == 0, "could not open legacy save stream");
    Check(driver->Save(file) != 0, "legacy full-save serialization failed");
    // Closed before the state is tested, so that a failure to flush the last buffered bytes is
    // noticed as well.
    file.close();
    Check(file.rdstate() == 0, "legacy full-save stream failed");
  }
  // Opened at its end, so that tellg gives the length at once; a failed tellg gives -1, which the
  // check below catches before the length becomes a size.
  std::ifstream back(path, std::ios::binary | std::ios::ate);
  Check(back.good(), "could not read legacy save stream");
  // One read of the whole file, not a stream iterator's call per byte.
  const std::streamoff length = back.tellg();
  Check(length >= 0, "could not read legacy save stream");
  std::vector<uint8_t> on_disk(static_cast<size_t>(length));
  back.seekg(0);
  back.read(reinterpret_cast<char*>(on_disk.data()), length);
  Check(!back.bad() && back.gcount() == length && on_disk.size() == in_memory.size(), "full-save byte counts differ");
  Check(std::equal(on_disk.begin(), on_disk.end(), in_memory.begin()), "full-save bytes differ from legacy stream");
  std::fprintf(stderr, "LAN full-save byte parity passed: %zu bytes\n", on_disk.size());
  // Closed before the removal, since Windows does not normally delete a file that is still open.
  back.close();
  std::error_code ignored;
  // The error_code form does not throw: a leftover file does not turn a passed comparison into a
  // failure.
  std::filesystem::remove(path, ignored);
}

bool HasChildren(const GameObj& object) {
  // An object may have no child set at all or an empty one; both count as having no children.
  const GameObjChildSet* children = object.GetChildSet();
  return children != nullptr && !children->Empty();
}

// Depth first, parents before children, children in key order; stops when `visit` answers true.
template <class Visit>
GameObj* FindInTree(GameObj& object, Visit& visit) {
  // The object itself is tested before its children, so a root that qualifies is the answer. Null
  // means that nothing in the tree did.
  if (visit(object)) return &object;
  if (const GameObjChildSet* children = object.GetChildSet()) {
    for (const GameObjChildSet::Item& item : children->GetItems()) {
      if (GameObj* found = FindInTree(*item.second, visit)) return found;
    }
  }
  return nullptr;
}

using Snapshot = net::Bytes;

// The whole world as one packet. Comparing two captures byte for byte is how the checks below
// prove that a change, a rollback or an apply was exact.
Snapshot Capture(const GameManager& manager) {
  Snapshot bytes;
  std::string error;
  Check(net::CaptureWorldReplica(manager, bytes, error), "capture failed");
  return bytes;
}

void Apply(net::WorldReplicaState& state, GameManager& manager, std::span<const uint8_t> packet) {
  std::string error;
  Check(net::ApplyWorldReplica(state, manager, packet, error), "apply failed");
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void PutU32(Snapshot& bytes, size_t offset, uint32_t value) {
  // An offset whose four bytes do not fit leaves the packet as it was. The packet would then still
  // be well formed, and the caller's check for a refusal would fail.
  if (bytes.size() < offset + 4) return;
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The leaf's fields as they were before the mutation.
struct LeafFields {
  // Indexed by view, 0 to 2, like the copies in ThreeViewLeaf.
  int32_t eta[3] = {0, 0, 0};
  int32_t word[3] = {0, 0, 0};
  int32_t day = 0;
};

LeafFields MutateLeaf(const ThreeViewLeaf& leaf, GameManager& manager) {
  LeafFields old;
  for (int32_t i = 0; i < 3; ++i) {
    GameObj& copy = *leaf.copies[i];
    old.eta[i] = copy.GetETA();
    old.word[i] = copy.GetExtraWord1();
    // Each view gets its own offset, 17, 18 and 19, so that views mixed up on apply show even
    // where all three began with the same value.
    GameObj::ETAProperty().store(copy, old.eta[i] + 17 + i);
    // The exclusive or changes the word whatever it held, and a second one with the old word gives
    // back 0x1234, which is how CheckWorldReplica verifies it.
    copy.StoreExtraWord1(old.word[i] ^ 0x1234);
  }
  old.day = manager.MutableCounters().day;
  manager.MutableCounters().day = old.day + 2;
  return old;
}

void RestoreLeaf(const ThreeViewLeaf& leaf, GameManager& manager, const LeafFields& old) {
  for (int32_t i = 0; i < 3; ++i) {
    GameObj::ETAProperty().store(*leaf.copies[i], old.eta[i]);
    leaf.copies[i]->StoreExtraWord1(old.word[i]);
  }
  manager.MutableCounters().day = old.day;
}

// A key counts as taken when even one of the three views has it, since a clone needs all three.
bool AnyCopyRegistered(ObjectKey key) {
  for (int32_t i = 0; i < 3; ++i) {
    if (FindObjectCopy(key, i) != nullptr) return true;
  }
  return false;
}

ObjectKey ChooseTemporaryKey(uint32_t type_code) {
  // Searches downward through the top of the 24-bit instance range, 65,534 candidates. The key
  // stays in use through creation, reparenting and deletion, so it must not belong to an existing
  // object.
  for (uint32_t instance = 0xFFFFFE; instance >= 0xFF0001; --instance) {
    const ObjectKey key = ObjectKey::Make(type_code, instance);
    if (!AnyCopyRegistered(key)) return key;
  }
  throw std::runtime_error("LAN replica smoke: no free temporary object id");
}

// A clone made here and not yet in the tree: taken out of the registry and deleted when it is never
// attached, so that a failed check leaves no filed pointer to freed memory.
struct HeldClone {
  std::unique_ptr<GameObj> object;
  // The destructor's body runs before the member is destroyed, so the object leaves the registry
  // while it still exists. After release() the pointer is null and nothing happens.
  ~HeldClone() {
    if (object != nullptr && object->GetEntry() != nullptr) UnregisterObject(object.get());
  }
};

// Three new objects of the leaf's type read from the leaf's copies under the temporary key, attached to
// the leaf's parents.
void CreateClone(const ThreeViewLeaf& leaf, ObjectKey key) {
  // All three clones are read before the first is attached, so a failure while reading leaves the
  // tree untouched and HeldClone clears up.
  HeldClone clones[3];
  for (int32_t i = 0; i < 3; ++i) {
    clones[i].object = CreateGameObj(static_cast<int32_t>(leaf.key.GetTypeCode()));
    Check(clones[i].object != nullptr, "no factory for sample object");
    io::strstream record_stream;
    Check(leaf.copies[i]->Write(record_stream) != 0, "object Write failed");
    std::vector<uint8_t> record = StreamBytes(record_stream);
    Check(!record.empty(), "object Write produced no bytes");
    Check(record.size() >= 8, "object Write produced a short record");
    const uint32_t instance = key.Value() & 0xFFFFFFu;
    // The copied record starts with the leaf's own instance number, lowest byte first. Instance
    // 0xFFFFFE becomes FE FF FF 00; without this the clone would be read under the leaf's key.
    record[0] = static_cast<uint8_t>(instance);
    record[1] = static_cast<uint8_t>(instance >> 8);
    record[2] = static_cast<uint8_t>(instance >> 16);
    record[3] = 0;
    io::strstream staged;
    staged.write(reinterpret_cast<const char*>(record.data()), static_cast<int>(record.size()));
    Check(staged.rdstate() == 0, "failed to stage object bytes");
    staged.seekg(0);
    Check(clones[i].object->Read(staged) != 0 && staged.rdstate() == 0, "object Read failed");
    // Reading is what files the object in the registry, so the lookup must now give this very
    // clone for its view.
    Check(FindObjectCopy(key, i) == clones[i].object.get(), "clone did not register");
  }
  for (int32_t i = 0; i < 3; ++i) {
    // Ownership is released only after the attach succeeded; until then HeldClone still has to
    // clean up.
    Check(leaf.parents[i]->AttachChild(clones[i].object.get(), nullptr) != 0, "clone did not attach to its parent");
    (void)clones[i].object.release();  // the parent's child set owns it now
  }
  const GameObj* master = FindObjectCopy(key, 0);
  // Asked of view 0 once all three are attached, as a clone with a missing view is not fully
  // registered.
  Check(master != nullptr && master->IsFullyRegistered() != 0, "new object did not link all views");
}

void RemoveCloneByHand(ObjectKey key) {
  for (int32_t i = 0; i < 3; ++i) {
    GameObj* copy = FindObjectCopy(key, i);
    Check(copy != nullptr && !HasChildren(*copy), "clone disappeared");
    // Detached first, because the parent's child set owns the copy until then. Only afterwards may
    // the unique_ptr take it, and it must be out of the registry before that pointer deletes it.
    Check(copy->Detach() != 0, "clone did not detach");
    std::unique_ptr<GameObj> owned(copy);
    Check(UnregisterObject(copy) != 0, "clone did not unregister");
  }
}

bool CloneLinkedUnder(ObjectKey key, GameObj* const parents[3]) {
  for (int32_t i = 0; i < 3; ++i) {
    const GameObj* copy = FindObjectCopy(key, i);
    // The link is checked from both ends: the copy names its parent and registry entry, and the
    // entry's slot for this view names the copy.
    if (copy == nullptr || copy->GetParent() != parents[i] || copy->GetEntry() == nullptr ||
        copy->GetEntry()->GetCopy(i) != copy) {
      return false;
    }
  }
  return true;
}

// The change of parent: false when the leaf's parent is alone of its type.
bool CheckReparent(net::WorldReplicaState& state, GameManager& manager, GameRoot& root, const ThreeViewLeaf& leaf,
                   ObjectKey key, const Snapshot& with_clone) {
  GameObj* target = FindCompatibleParent(root, leaf.parents[0], leaf.parents[0]->GetTypeCode());
  if (target == nullptr) return false;
  // The addresses before the move: the same pointers afterwards prove that the objects were moved
  // and not deleted and made anew.
  GameObj* remembered[3];
  for (int32_t i = 0; i < 3; ++i) remembered[i] = FindObjectCopy(key, i);
  ReparentSampleClone(key, *target);
  const Snapshot moved = Capture(manager);
  // Moved back by hand after the capture, so that applying the packet has a real change of parent
  // to carry out.
  ReparentSampleClone(key, *leaf.parents[0]);

  Apply(state, manager, moved);
  for (int32_t i = 0; i < 3; ++i) {
    const GameObj* copy = FindObjectCopy(key, i);
    Check(copy == remembered[i] && copy->GetParent() == target->GetView(i),
          "reparent changed object identity or chose the wrong parent");
  }
  Check(SameBytes(Capture(manager), moved), "reparent roundtrip differs");

  // The older snapshot has the clone under its first parent, so this tests the move in the other
  // direction and leaves the clone where the deletion check expects it.
  Apply(state, manager, with_clone);
  for (int32_t i = 0; i < 3; ++i) {
    const GameObj* copy = FindObjectCopy(key, i);
    Check(copy == remembered[i] && copy->GetParent() == leaf.parents[i], "reverse reparent failed");
  }
  return true;
}

// A status window on the clone, when a side's galaxy window is open; null otherwise.
std::unique_ptr<map::ObjectStatusWindow> OpenCloneStatusWindow(app::QorvessanApplication& application,
                                                               ObjectKey key, const GameObj** shown) {
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  // Without a side 1 or 2 there is no single copy to show; `shown` then stays as the caller set it
  // and the deletion is checked without a window.
  if (galaxy == nullptr || (galaxy->Side() != 1 && galaxy->Side() != 2)) return nullptr;
  *shown = FindObjectCopy(key, galaxy->Side());
  auto window = std::make_unique<map::ObjectStatusWindow>(application.Module(), galaxy,
                                                          map::kObjectStatusWindowId, key);
  Check(window->Subject() == *shown, "status window did not retain the clone address");
  return window;
}

void CheckDeletion(net::WorldReplicaState& state, GameManager& manager, const Snapshot& baseline, ObjectKey key,
                   std::unique_ptr<map::ObjectStatusWindow> window, const GameObj* shown) {
  // The baseline does not contain the clone, so applying it must delete all three copies.
  Apply(state, manager, baseline);
  Check(!AnyCopyRegistered(key), "deleted clone remains in object database");
  if (window != nullptr) {
    // The copy is out of the registry by now, but the open window still points to it. It must stay
    // readable, keep a parent and say of itself that it is destroyed.
    Check(window->Subject() == shown && shown != nullptr && shown->GetParent() != nullptr,
          "retired object invalidated an open status window pointer");
    Check(shown->GetUsable() == 0 && shown->GetExisting() == 0 && shown->GetDestroyed() != 0,
          "retired object remains usable in an open status window");
    // The window goes before the caller resets the replica state, so nothing on screen points to
    // the retired copy by then.
    window.reset();
  }
  Check(SameBytes(Capture(manager), baseline), "deletion did not restore original world");
}

void CheckWorldReplica(app::QorvessanApplication& application) {
  GameManager* manager = CurrentGameManager();
  GameRoot* root = manager != nullptr ? manager->GetRoot() : nullptr;
  Check(root != nullptr && root->IsFullyRegistered() != 0, "requires a loaded strategic game");
  ThreeViewLeaf leaf;
  Check(FindThreeViewLeaf(*root, leaf), "loaded game has no three-view leaf object");

  std::unique_ptr<net::WorldReplicaState> state = net::CreateWorldReplicaState();
  const Snapshot baseline = Capture(*manager);
  const LeafFields old = MutateLeaf(leaf, *manager);
  const Snapshot mutated = Capture(*manager);
  Check(!SameBytes(mutated, baseline), "field mutation did not change the snapshot");
  // Rolled back by hand, so that the mutated packet later meets a world that does not have its
  // values yet.
  RestoreLeaf(leaf, *manager, old);
  Check(SameBytes(Capture(*manager), baseline), "direct field rollback was incomplete");

  // One byte short at the end. All three damaged packets are made from one that is applied
  // successfully below, so the damage alone can be the reason for refusal.
  Snapshot short_packet(mutated.begin(), mutated.end() - 1);
  ExpectMalformedPacketRejected(*state, *manager, short_packet, baseline);
  Snapshot huge_count = mutated;
  // Offsets 40 and 64 are fixed places in the packet; if its layout changes, these two must be
  // changed with it.
  PutU32(huge_count, 40, 0xFFFFFFFFu);
  ExpectMalformedPacketRejected(*state, *manager, huge_count, baseline);
  Snapshot huge_record = mutated;
  PutU32(huge_record, 64, 0xFFFFFFFFu);
  ExpectMalformedPacketRejected(*state, *manager, huge_record, baseline);

  Apply(*state, *manager, mutated);
  Check(SameBytes(Capture(*manager), mutated), "applied state differs from authoritative snapshot");
  Check(manager->Counters().day == old.day + 2, "replicated day did not update");
  for (int32_t i = 0; i < 3; ++i) {
    GameObj* copy = FindObjectCopy(leaf.key, i);
    // The interface may hold pointers to objects, so an update must write into the existing copies
    // and not replace them.
    Check(copy == leaf.copies[i], "surviving object address changed");
    Check(copy->GetParent() == leaf.parents[i], "surviving object parent changed");
    Check(copy->GetEntry() != nullptr && copy->GetEntry()->GetCopy(i) == copy,
          "surviving object database linkage broke");
    Check(copy->GetETA() == old.eta[i] + 17 + i && (copy->GetExtraWord1() ^ old.word[i]) == 0x1234,
          "replicated object fields differ");
  }
  Apply(*state, *manager, baseline);
  Check(SameBytes(Capture(*manager), baseline), "baseline did not restore exactly");

  const ObjectKey key = ChooseTemporaryKey(leaf.key.GetTypeCode());
  CreateClone(leaf, key);
  const Snapshot with_clone = Capture(*manager);
  // Taken out again so that the apply below has to create the clone from the packet alone.
  RemoveCloneByHand(key);
  Check(SameBytes(Capture(*manager), baseline), "clone removal did not restore baseline");
  Apply(*state, *manager, with_clone);
  Check(CloneLinkedUnder(key, leaf.parents), "replicated new object is not linked");
  Check(SameBytes(Capture(*manager), with_clone), "new object roundtrip differs");

  const bool reparented = CheckReparent(*state, *manager, *root, leaf, key, with_clone);
  const GameObj* shown = nullptr;
  // Opened while the clone still exists; the deletion that follows is then tested with a window
  // pointing to it.
  std::unique_ptr<map::ObjectStatusWindow> window = OpenCloneStatusWindow(application, key, &shown);
  CheckDeletion(*state, *manager, baseline, key, std::move(window), shown);

  net::ResetWorldReplicaState(*state);
  net::DestroyWorldReplicaState(std::move(state));
  std::fprintf(stderr, "LAN replica smoke passed: updates, identity, malformed packets, creation, deletion%s\n",
               reparented ? ", reparent" : " (no second compatible parent)");
}

}  // namespace

bool FindThreeViewLeaf(GameObj& root, ThreeViewLeaf& leaf) {
  auto qualifies = [](GameObj& object) {
    // An object without a parent is ruled out because the clone needs a parent to attach to, and
    // one with children because only a single object's record is copied.
    if (object.GetParent() == nullptr || object.IsFullyRegistered() == 0 || HasChildren(object)) return false;
    for (int32_t i = 0; i < 3; ++i) {
      const GameObj* copy = object.GetView(i);
      if (copy == nullptr || copy->GetParent() == nullptr || HasChildren(*copy) || copy->IsUnderSideRoot() != 0) {
        return false;
      }
    }
    return true;
  };
  GameObj* found = FindInTree(root, qualifies);
  if (found == nullptr) return false;
  // The leaf is filled only on success and holds plain pointers that own nothing, so they are good
  // only as long as the copies and their parents live.
  leaf.key = found->GetKey();
  for (int32_t i = 0; i < 3; ++i) {
    leaf.copies[i] = found->GetView(i);
    leaf.parents[i] = leaf.copies[i]->GetParent();
  }
  return true;
}

void ExpectMalformedPacketRejected(net::WorldReplicaState& state, GameManager& manager,
                                   std::span<const uint8_t> packet, std::span<const uint8_t> baseline) {
  std::string error;
  // A refusal must meet three demands: the call fails, it gives a reason, and the world is still
  // byte for byte the baseline.
  Check(!net::ApplyWorldReplica(state, manager, packet, error), "malformed packet was accepted");
  Check(!error.empty(), "malformed packet produced no diagnostic");
  Check(SameBytes(Capture(manager), baseline), "malformed packet changed the world");
}

GameObj* FindCompatibleParent(GameObj& root, const GameObj* excluded, uint32_t type_code) {
  auto qualifies = [&](GameObj& object) {
    // The excluded object is told apart by address, so it must be the same view as the objects in
    // the searched tree; CheckReparent passes the leaf's parent in view 0.
    return &object != excluded && object.GetTypeCode() == type_code && object.IsFullyRegistered() != 0;
  };
  return FindInTree(root, qualifies);
}

void ReparentSampleClone(ObjectKey key, GameObj& target) {
  for (int32_t i = 0; i < 3; ++i) {
    GameObj* clone = FindObjectCopy(key, i);
    GameObj* view = target.GetView(i);
    Check(clone != nullptr && view != nullptr, "reparent target view is missing");
    // Each view of the clone goes under the same view of the target. The clone is still attached
    // to its old parent here, so AttachChild also does the moving.
    Check(view->AttachChild(clone, nullptr) != 0, "reparent failed");
  }
}

void ExpectPartialMessagesRefused(std::span<const uint8_t> encoded, const MessageBytesDecoder& decodes) {
  std::vector<uint8_t> longer(encoded.begin(), encoded.end());
  longer.push_back(0);
  Check(!decodes(longer), "message accepted trailing bytes");
  // `encoded` must not be empty, or the size minus one would wrap round; CheckMessageCodec has
  // made sure of that before it calls.
  Check(!decodes(encoded.first(encoded.size() - 1)), "message accepted truncated bytes");
}

void RunLanReplicaSmoke(app::QorvessanApplication& application) {
  // The later checks look up the current step driver and game manager, so the campaign's scope
  // must be in place for the whole run.
  CampaignScope scope(application.GetCampaign());
  CheckMessageCodec();
  CheckKeyPairNotices();
  CheckFullSaveParity();
  CheckWorldReplica(application);
}

}  // namespace qor::smoke
