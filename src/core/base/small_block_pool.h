// Reuse of the small blocks a running game makes and frees by the million (events, capacity legs, the nodes
// of key sets): each freed block waits on a list of its thread for the next object of its size.
#pragma once

#include <cstddef>
#include <new>

namespace qor {

// Blocks up to this size are kept for reuse; larger ones go to operator new and back as they are.
inline constexpr std::size_t kLargestPooledBlock = 512;
// The most blocks of one size that a thread keeps: past that a freed block goes back to operator delete,
// so that a burst of objects does not hold its memory for good.
inline constexpr std::size_t kMaxPooledBlocksPerSize = 4096;

// A block of at least `size` bytes with operator new's alignment: a kept one of the same rounded size, or a
// new one. Null when memory ran out. Every block is one allocation of operator new, so that
// operator delete takes back any block without knowing its size.
void* AllocateSmallBlock(std::size_t size) noexcept;
// Gives back a block that AllocateSmallBlock gave for the same size; null is ignored.
void ReleaseSmallBlock(void* block, std::size_t size) noexcept;
// How many blocks of the rounded size of `size` the calling thread keeps now.
std::size_t KeptSmallBlocks(std::size_t size) noexcept;

// A base whose classes, and every class derived from them, are made in pooled blocks: new, new
// (std::nothrow) and a delete through the virtual destructor all go by the size of the object's own class.
class PooledObject {
 public:
  static void* operator new(std::size_t size) {
    void* block = AllocateSmallBlock(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateSmallBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { ReleaseSmallBlock(block, size); }
  // Only when a constructor run by new (std::nothrow) throws: no size comes, and operator delete takes any
  // block back.
  static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
  // A class aligned beyond operator new's alignment is not pooled.
  static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
  static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ::operator new(size, alignment, std::nothrow);
  }
  static void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept {
    ::operator delete(block, alignment);
  }
  static void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    ::operator delete(block, alignment);
  }

 protected:
  PooledObject() = default;
  PooledObject(const PooledObject&) = default;
  PooledObject& operator=(const PooledObject&) = default;
  ~PooledObject() = default;
};

// The allocator of a node-based container (a map, a set) whose nodes come from the pool; arrays of more
// than one element go to operator new as they are.
template <class T>
class PoolAllocator {
 public:
  using value_type = T;

  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}

  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks have operator new's alignment");

  T* allocate(std::size_t count) {
    void* block = count == 1 ? AllocateSmallBlock(sizeof(T)) : ::operator new(count * sizeof(T), std::nothrow);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t count) noexcept {
    if (count == 1) {
      ReleaseSmallBlock(block, sizeof(T));
    } else {
      ::operator delete(block);
    }
  }

  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace qor
