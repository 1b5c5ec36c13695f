// A small invented stand-in for the classic release's data: rules tables and seed lists in their text form,
// written as the binary data files, and the texts naming them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>


namespace qor::install {

// One data file of the synthetic release, authored in the comma-separated text form.
struct SyntheticDataFile {
  uint16_t name_string_id;  // the RCDATA text that names it: 1700-1717 seed lists, 1800-1886 rules tables
  int32_t table_id;         // the rules table id (0 for a seed list)
  bool seed_list;
  std::string text;
  // What the resource text says ("RULES13.DAT") and what the file is called on disk ("Rules13.dat"):
  // the case differs on purpose, as on a copied installation.
  std::string DosName() const;
  std::string DiskName() const;
};

// How the release's folder and files are named on disk: with the case changed, as on a copied
// installation (the loaders find them by folding case), or just as the name texts say, for a test that
// opens every file many times and is about their bytes, not their names.
enum class SyntheticDiskNames { kCopied, kAsNamed };

// The release as data. Values are invented and small; every rule parameter is nonzero in every
// column, so no formula divides by zero. Extend it by adding lines to the texts in synthetic_release.cpp.
class SyntheticRelease {
 public:
  // Text 1602, the folder prefix of every data file name, and the folder it stands for on disk.
  static constexpr const char* kFolderPrefix = "DATA\\";
  static constexpr const char* kDiskFolder = "Data";

  // The 33 rules tables in load order, then the 18 seed lists 1700-1717 (1713 is never loaded).
  static const std::vector<SyntheticDataFile>& Files();
  static const SyntheticDataFile* FindFile(uint16_t name_string_id);

  // Registers the entry and record classes, parses every text with the classes' own readers and writes
  // the binary files into root/Data. Answers 1 when every file parsed and was written; else 0 and why.
  static int WriteFiles(const std::filesystem::path& root, std::string* failure = nullptr);
  // The same for another set of files (a variant of Files() with some texts replaced).
  static int WriteFiles(const std::filesystem::path& root, const std::vector<SyntheticDataFile>& files,
                        std::string* failure = nullptr, SyntheticDiskNames names = SyntheticDiskNames::kCopied);
  // Where WriteFiles puts the files under `root`, and the file.
  static std::filesystem::path DiskFolder(const std::filesystem::path& root,
                                          SyntheticDiskNames names = SyntheticDiskNames::kCopied);
  static std::filesystem::path DiskPath(const std::filesystem::path& root, const SyntheticDataFile& file,
                                        SyntheticDiskNames names = SyntheticDiskNames::kCopied);
  // The binary form of one file, as WriteFiles writes it; empty when its text does not parse.
  static std::vector<unsigned char> BuildBinary(const SyntheticDataFile& file);
};

}  // namespace qor::install
