// Fuzz target: a saved child tree read from arbitrary bytes (the first byte picks the root's view
// index). The registry may file only copies that are in the tree; whatever was read must write,
// read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"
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
      if (copy != nullptr && (live.count(copy) == 0 || copy->GetEntry() != entry.second.get())) __builtin_trap();
    }
  }
}

std::unique_ptr<qor::GameObj> NewRoot(int32_t view) {
  auto root = std::make_unique<qor::test::TestGameObj>(qor::type_code::kGameRoot);
  root->SetId(4);
  root->SetViewIndex(view);
  return root;
}

// Reads the tree into a fresh registry; on success answers its written form.
bool ReadAndWrite(int32_t view, const uint8_t* data, size_t size, std::vector<uint8_t>* written) {
  qor::CreateObjectRegistry();
  std::unique_ptr<qor::GameObj> root = NewRoot(view);
  qor::io::MemoryReader reader(data, size);
  const int32_t result = qor::ReadTree(root.get(), reader);
  if (result == 1 && reader.Stream().fail()) __builtin_trap();
  if (result == 0 && !reader.Stream().fail()) __builtin_trap();
  CheckRegistry(*root);
  if (result == 1) {
    qor::io::MemoryWriter writer(kWriterLimit);
    if (qor::WriteTree(*root, writer) != 1) __builtin_trap();
    qor::Crc32 crc;
    qor::AddTreeToCrc(*root, crc);
    *written = writer.TakeBytes();
  }
  root.reset();
  qor::DestroyObjectRegistry();
  return result == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qor::test::RegisterTestObjectFactories(), true);
  (void)registered;
  if (size == 0) return 0;
  const int32_t view = data[0] % 3;
  std::vector<uint8_t> first;
  if (!ReadAndWrite(view, data + 1, size - 1, &first)) return 0;
  std::vector<uint8_t> second;
  if (!ReadAndWrite(view, first.data(), first.size(), &second) || second != first) __builtin_trap();
  return 0;
}
