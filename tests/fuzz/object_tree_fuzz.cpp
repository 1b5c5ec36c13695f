// Fuzz target: a saved child tree of the game's classes and the test classes, read from arbitrary bytes
// (the first byte picks the root's view index). The registry may file only copies that are in the tree;
// whatever was read must write, read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/base/save_stream.h"
#include "support/fuzz_round_trip.h"
#include "support/test_object_classes.h"

namespace {

constexpr uint64_t kWriterLimit = 1 << 26;

void CollectTree(const qor::GameObj* object, std::set<const qor::GameObj*>* out) {
  out->insert(object);
  if (const qor::GameObjChildSet* children = object->GetChildSet()) {
    for (const auto& item : children->GetItems()) CollectTree(item.second.get(), out);
  }
}

// Traps when the registry files a copy that is not in the tree (compared before any dereference).
void CheckRegistry(const qor::GameObj& root) {
  std::set<const qor::GameObj*> live;
  CollectTree(&root, &live);
  for (const auto& entry : qor::CurrentObjectRegistry()->GetEntries()) {
    for (int32_t view = 0; view < qor::ObjectEntry::kCopyCount; ++view) {
      const qor::GameObj* copy = entry.second->GetCopy(view);
      if (copy != nullptr && (live.count(copy) == 0 || copy->GetEntry() != entry.second))
        __builtin_trap();
    }
  }
}

std::unique_ptr<qor::GameObj> NewRoot(int32_t view) {
  auto root = std::make_unique<qor::GameRoot>();
  root->SetViewIndex(view);
  return root;
}

// A tree read into a registry of its own, which goes with it.
struct ReadTreeRoot {
  explicit ReadTreeRoot(int32_t view) : root((qor::CreateObjectRegistry(), NewRoot(view))) {}
  ~ReadTreeRoot() {
    root.reset();
    qor::DestroyObjectRegistry();
  }
  std::unique_ptr<qor::GameObj> root;
};

qor::test::FuzzForm<ReadTreeRoot> TreeForm(int32_t view) {
  qor::test::FuzzForm<ReadTreeRoot> form;
  form.make = [view] { return std::make_unique<ReadTreeRoot>(view); };
  form.read = [](ReadTreeRoot& tree, qor::io::istream& in) {
    const int32_t result = qor::ReadTree(tree.root.get(), in);
    if (result == 1 && in.fail()) qor::test::FuzzFault();
    if (result == 0 && !in.fail()) qor::test::FuzzFault();
    CheckRegistry(*tree.root);
    return result == 1;
  };
  form.write = [](const ReadTreeRoot& tree, qor::io::ostream& out) {
    return qor::WriteTree(*tree.root, out) == 1;
  };
  form.probe = [](ReadTreeRoot& tree) {
    qor::Crc32 crc;
    qor::AddTreeToCrc(*tree.root, crc);
  };
  form.writer_limit = kWriterLimit;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::test::RegisterTestObjectFactories(), true);
  (void)registered;
  if (size == 0) return 0;
  qor::test::FuzzRoundTrip(data + 1, size - 1, TreeForm(data[0] % 3));
  return 0;
}
