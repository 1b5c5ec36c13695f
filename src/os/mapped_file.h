// A read-only view of one whole file, mapped into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qor::os {

// The view stays valid for the life of the object; the file itself is closed as soon as it is mapped.
class MappedFile {
 public:
  // The view of an existing, non-empty regular file, or null when it cannot be opened, sized or mapped.
  static std::unique_ptr<MappedFile> Open(const std::string& path);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* base() const { return base_; }
  uint64_t size() const { return size_; }

 private:
  MappedFile(const uint8_t* base, uint64_t size) : base_(base), size_(size) {}

  const uint8_t* base_;
  uint64_t size_;
};

}  // namespace qor::os
