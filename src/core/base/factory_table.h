// The one factory table of every registry: game objects, messages, events, notification payloads,
// static records, table kinds and table-entry classes are all created by a key through it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace qor {

// The factory that Register<T>() files: a new, empty T as the table's product, null when memory runs
// out. Any arguments the table passes are for hand-written factories; a class's own ignores them.
template <class T, class Product, class... Args>
std::unique_ptr<Product> MakeFactoryProduct(Args...) {
  return std::unique_ptr<Product>(new (std::nothrow) T());
}

// Whether a key may be filed twice. Every registry refuses a second registration (the first stays),
// except the table kinds, which are only counted and never looked up.
enum class RepeatedKeys { kRefuse, kAppend };

// A table of {key, factory} filled once at start-up and searched in registration order, holding at most
// kCapacity entries. Keys says how a class names itself: Keys::Key is the key type and
// Keys::KeysOf<T>() the keys a class registers under (its code, in most registries), so a class
// registers with Register<T>() and never restates its code. The table is a plain value: whoever owns a
// registry holds one.
template <class Factory, int32_t kCapacity, class Keys, RepeatedKeys kRepeats = RepeatedKeys::kRefuse>
class FactoryTable;

template <class Product, class... Args, int32_t kCapacity, class Keys, RepeatedKeys kRepeats>
class FactoryTable<std::unique_ptr<Product> (*)(Args...), kCapacity, Keys, kRepeats> {
 public:
  using Factory = std::unique_ptr<Product> (*)(Args...);
  using Key = typename Keys::Key;
  static constexpr int32_t kMaxEntries = kCapacity;

  // Appends the pair; a null factory, a full table or (unless the table appends repeats) a key already
  // present changes nothing. Answers whether the pair was filed.
  bool Register(const Key& key, Factory factory) {
    if (factory == nullptr || Count() >= kCapacity) return false;
    if (kRepeats == RepeatedKeys::kRefuse && Find(key) != nullptr) return false;
    entries_.push_back({key, factory});
    if constexpr (kIndexed) {
      // Only a key's first entry is indexed: that is the one Find answers.
      const auto at = std::lower_bound(by_key_.begin(), by_key_.end(), key, KeyBelow);
      if (at == by_key_.end() || at->key != key) {
        by_key_.insert(at, {key, factory});
        if (IsDirect(key)) {
          const auto slot = static_cast<size_t>(key);
          if (direct_.size() <= slot) direct_.resize(slot + 1, nullptr);
          direct_[slot] = factory;
        }
      }
    }
    return true;
  }
  // Files T's own factory under each key T names; answers whether every key was filed.
  template <class T>
  bool Register() {
    bool all = true;
    for (const Key& key : Keys::template KeysOf<T>()) {
      all = Register(key, &MakeFactoryProduct<T, Product, Args...>) && all;
    }
    return all;
  }
  // Register<T>() for each class, in the order given.
  template <class... Ts>
  void RegisterEach() {
    (Register<Ts>(), ...);
  }

  // The factory of the first entry with the key; null when none.
  Factory Find(const Key& key) const {
    if constexpr (kIndexed) {
      if (IsDirect(key)) {
        const auto slot = static_cast<size_t>(key);
        return slot < direct_.size() ? direct_[slot] : nullptr;
      }
      const auto at = std::lower_bound(by_key_.begin(), by_key_.end(), key, KeyBelow);
      return at != by_key_.end() && at->key == key ? at->factory : nullptr;
    }
    // Walked by pointer: every object a load makes is looked up here, and in a checked build the
    // iterator's calls cost more than the comparisons.
    for (const Entry *entry = entries_.data(), *end = entry + entries_.size(); entry != end; ++entry) {
      if (entry->key == key) return entry->factory;
    }
    return nullptr;
  }
  // A new product of the key's first factory; null for an unknown key.
  std::unique_ptr<Product> Create(const Key& key, Args... args) const {
    const Factory factory = Find(key);
    return factory != nullptr ? factory(args...) : nullptr;
  }
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Every key filed, in the order filed.
  std::vector<Key> FiledKeys() const {
    std::vector<Key> keys;
    keys.reserve(entries_.size());
    for (const Entry& entry : entries_) keys.push_back(entry.key);
    return keys;
  }

 private:
  struct Entry {
    Key key;
    Factory factory;
  };

  // A number key is also searched in a sorted copy of the first entries: every object a load makes is
  // looked up by its type code, which a walk in registration order finds only after half the table.
  static constexpr bool kIndexed = std::is_integral_v<Key>;
  static bool KeyBelow(const Entry& entry, const Key& key) { return entry.key < key; }
  // Small number keys (the event codes, made for every event a game step posts) are also answered from a
  // table by key, without the search.
  static constexpr uint64_t kDirectKeys = 4096;
  static bool IsDirect(const Key& key) {
    if constexpr (!kIndexed) {
      return false;
    } else {
      if constexpr (std::is_signed_v<Key>) {
        if (key < 0) return false;
      }
      return static_cast<uint64_t>(key) < kDirectKeys;
    }
  }

  std::vector<Entry> entries_;
  std::vector<Entry> by_key_;
  std::vector<Factory> direct_;
};

}  // namespace qor
