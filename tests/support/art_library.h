// A resource library of invented art for the tests (install/resource_library.h, drawn with the grey pictures
// of install/bmp_file_builder.h), written beside the test and opened through the module cache, and the installation's
// files placed in a test's folder: each written once per process and linked into the folders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/resource_library.h"
#include "minwin/win32_types.h"

namespace qor::test {

class ArtLibrary : public install::ResourceLibrary {
 public:
  ArtLibrary() = default;
  // A library of the installation's builders, to write and open here.
  ArtLibrary(const install::ResourceLibrary& library) : install::ResourceLibrary(library) {}  // NOLINT: implicit
  ~ArtLibrary();

  // The library's builders, answering this library so that a chain of them can end in Open.
  ArtLibrary& Bitmap(uint16_t id, const std::vector<uint8_t>& packed_dib);
  ArtLibrary& NamedBitmap(const std::string& name, const std::vector<uint8_t>& packed_dib);
  ArtLibrary& RcData(uint16_t id, const std::vector<uint8_t>& bytes);
  ArtLibrary& String(uint32_t id, const std::string& text);
  ArtLibrary& Resource(uint16_t type, uint16_t id, const std::vector<uint8_t>& bytes);
  ArtLibrary& Wave(uint16_t id, const std::vector<uint8_t>& bytes);
  ArtLibrary& Add(const install::ResourceLibrary& other);

  // Writes the library to folder/file_name, over a file already there.
  void Place(const std::string& folder, const std::string& file_name) const;
  // Writes the library to folder/file_name and opens it; null when it could not be opened.
  minwin::HMODULE Open(const std::string& folder, const std::string& file_name);

 private:
  std::vector<minwin::HMODULE> opened_;
};

// The library's DLL image, built once per process for each set of resources (compared whole, so a changed
// library never gets a stale one); the last few are kept.
std::shared_ptr<const std::vector<uint8_t>> CachedImage(const install::ResourceLibrary& library);

// Writes the bytes to the path, over a file already there: as a link to a file of them written once per
// process where no open module maps the path. False when they could not be written.
bool PlaceFile(const std::string& path, const std::shared_ptr<const std::vector<uint8_t>>& bytes);

}  // namespace qor::test
