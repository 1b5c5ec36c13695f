// The module cache and the Win32 module, resource, string and accelerator calls over it.
#include "minwin/module_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "install/pe_image_builder.h"
#include "minwin/config_store.h"
#include "support/temp_dir.h"

namespace qor::minwin {
namespace {

using install::Bytes;
using install::PeImageBuilder;
using install::PeName;

// These are the Win32 type numbers RT_RCDATA, RT_STRING and RT_ACCELERATOR.
constexpr uint16_t kRcData = 10;
constexpr uint16_t kStrings = 6;
constexpr uint16_t kAccelerators = 9;

// One image serves both as a library and as the default executable, because the tests only need
// its resources.
Bytes LibraryImage() {
  PeImageBuilder builder;
  builder.Add(PeName::Id(kRcData), PeName::Id(100), 0, Bytes{1, 2, 3, 4, 5}, 1252);
  builder.Add(PeName::Id(kRcData), PeName::Text("Named"), 0, Bytes{9, 9});
  // String tables come in blocks of 16, and block 1 holds strings 0 to 15. The empty text is
  // therefore string 0 and "Ten bytes!" is string 1.
  builder.Add(PeName::Id(kStrings), PeName::Id(1), 0, install::StringTableBlock({u"", u"Ten bytes!"}));
  // Bit 0x80 marks the last entry. It is set on 'B' (0x81 is 0x80 with 0x01), so 'C' lies past the
  // end and must not be loaded.
  builder.Add(PeName::Id(kAccelerators), PeName::Id(1), 0,
              install::AcceleratorResource({{0x09, 'A', 101}, {0x81, 'B', 102}, {0x01, 'C', 103}}));
  // Five bytes are less than one 8-byte entry, even though the first byte carries the end mark.
  builder.Add(PeName::Id(kAccelerators), PeName::Id(2), 0, Bytes{0x80, 0, 'X', 0, 5});
  builder.Add(PeName::Id(kAccelerators), PeName::Text("Keys"), 0, install::AcceleratorResource({{0x80, 'K', 7}}));
  return builder.Build();
}

// Each test its own cache and install folder, installed for the test's length.
class ModuleCacheTest : public ::testing::Test {
 protected:
  // The lambda reads install_dir_ when the cache asks for it, so a test may set the folder after
  // construction. Until then it is empty.
  ModuleCacheTest() : cache_([this] { return install_dir_; }) { previous_ = InstallModuleCache(&cache_); }
  // The earlier cache goes back in before cache_ is destroyed, so the module calls are never left
  // pointing at a dead object.
  ~ModuleCacheTest() override { InstallModuleCache(previous_); }

  // Also makes the temporary folder the install folder. A test that wants the file on disk but the
  // install folder unset calls dir_.Write directly.
  std::string WriteInstalled(const std::string& name, const Bytes& bytes) {
    install_dir_ = dir_.path().string();
    return dir_.Write(name, bytes);
  }

  test::TempDir dir_;
  std::string install_dir_;
  // Declared after install_dir_, which its callback reads, so it is destroyed first.
  ModuleCache cache_;
  ModuleCache* previous_ = nullptr;
};

TEST_F(ModuleCacheTest, BareNameIsOpenedFromTheInstallFolderAndShared) {
  WriteInstalled("orbword.dll", LibraryImage());
  HMODULE first = LoadLibraryA("orbword.dll");
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryA("ORBWORD.DLL");
  EXPECT_EQ(second, first);
  EXPECT_EQ(ToModule(first)->reference_count(), 2);
  // The 1 means success, not the references left. Two loads need two releases, and only the second
  // one closes the module.
  EXPECT_EQ(FreeLibrary(first), 1);
  EXPECT_EQ(GetModuleHandleA("orbword.dll"), first) << "one release keeps it open";
  EXPECT_EQ(FreeLibrary(first), 1);
  EXPECT_EQ(GetModuleHandleA("orbword.dll"), nullptr);
  EXPECT_EQ(FreeLibrary(nullptr), 0);
}

TEST_F(ModuleCacheTest, AFileThereButOfNoUseIsNamedWithItsReasonOnceAndAMissingOneNot) {
  WriteInstalled("empty.dll", Bytes{});
  WriteInstalled("text.dll", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'});
  std::filesystem::create_directories(dir_.File("folder.dll"));
  const std::string folder = dir_.path().string();
  ::testing::internal::CaptureStderr();
  // The second round must print nothing, so each unusable file is reported once however often it
  // is asked for.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"empty.dll", "text.dll", "folder.dll", "missing.dll"}) {
      EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    }
  }
  // Comparing the whole output also proves that missing.dll was passed over silently.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "minwin: cannot use " + folder + "/empty.dll: it is empty\n"
            "minwin: cannot use " + folder + "/text.dll: it is not a Windows program or library image\n"
            "minwin: cannot use " + folder + "/folder.dll: it is a folder, not a file\n");
}

TEST_F(ModuleCacheTest, QualifiedNamesNeverTryTheInstallFolder) {
  WriteInstalled("orbword.dll", LibraryImage());
  // A backslash, a slash or a drive colon is enough to make a name qualified, although orbword.dll
  // does sit in the install folder. The last name is bare and simply not there.
  for (const char* name : {"sub\\orbword.dll", "sub/orbword.dll", "c:orbword.dll", "missing.dll"}) {
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST_F(ModuleCacheTest, GetModuleHandleMatchesThePathOrItsFileName) {
  // A mixed-case path with backslashes: the key is lower case with slashes.
  const std::string folder = dir_.path().string();
  // Written without setting the install folder, so the load below can succeed only through the
  // full path.
  dir_.Write("OrbWord.dll", LibraryImage());
  const std::string mixed = folder + "\\OrbWord.dll";
  HMODULE module = LoadLibraryA(mixed.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandleA("ORBWORD.DLL"), module);
  std::string upper = NormaliseModulePath(mixed);
  // Upper-cases a to z by hand, which leaves the slashes alone. The lookup still matches because
  // it folds case on the name it is given.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  EXPECT_EQ(GetModuleHandleA(upper.c_str()), module);
  EXPECT_EQ(GetModuleHandleA("baseword.dll"), nullptr);
  EXPECT_EQ(ToModule(module)->reference_count(), 1) << "looking a module up takes no reference";
  EXPECT_EQ(NormaliseModulePath("C:\\Games\\ORBWORD.DLL"), "c:/games/orbword.dll");
}

TEST_F(ModuleCacheTest, DefaultModuleIsTheInstalledExecutableAndStaysOpen) {
  // Set by hand because the folder must be known while the executable is still missing. That first
  // failure must not be remembered, or the later call would stay null.
  install_dir_ = dir_.path().string();
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, os::MakeIntResource(100), os::MakeIntResource(kRcData)), nullptr);
  dir_.Write(kDefaultModuleName, LibraryImage());
  HMODULE module = GetModuleHandleA(nullptr);
  ASSERT_NE(module, nullptr) << "tried again once the file is there";
  // Both releases report success, yet the default module remains open and keeps its handle.
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(GetModuleHandleA(nullptr), module);
  EXPECT_NE(FindResourceA(nullptr, os::MakeIntResource(100), os::MakeIntResource(kRcData)), nullptr);
}

TEST_F(ModuleCacheTest, FindResourceInternsOneRecordPerResource) {
  WriteInstalled(kDefaultModuleName, LibraryImage());
  HRSRC found = FindResourceA(nullptr, os::MakeIntResource(100), os::MakeIntResource(kRcData));
  ASSERT_NE(found, nullptr);
  // "#100" and "#10" are the text forms of the numbers 100 and 10, so they reach the same record,
  // and the pointers can be compared.
  EXPECT_EQ(FindResourceA(GetModuleHandleA(nullptr), "#100", "#10"), found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), 5u);
  EXPECT_EQ(bytes[4], 5);
  // The handle is the address of the cache's own record, which carries the code page given to the
  // builder.
  EXPECT_EQ(reinterpret_cast<ResourceInfo*>(found)->code_page, 1252u);
  // The image holds "Named", so resource names match without regard to case.
  EXPECT_NE(FindResourceA(nullptr, "named", os::MakeIntResource(kRcData)), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, os::MakeIntResource(101), os::MakeIntResource(kRcData)), nullptr);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST_F(ModuleCacheTest, ServesTheResourceDispatchOfTheKernelCalls) {
  WriteInstalled(kDefaultModuleName, LibraryImage());
  // The os:: calls are answered from the same installed cache, so they agree with the minwin calls
  // on the size and on the default module.
  os::HRSRC found = os::FindResourceA(nullptr, os::MakeIntResource(100), os::MakeIntResource(kRcData));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(os::SizeofResource(nullptr, found), 5u);
  EXPECT_EQ(os::GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
}

TEST_F(ModuleCacheTest, LoadStringCopiesWhatFitsWithATerminator) {
  WriteInstalled(kDefaultModuleName, LibraryImage());
  // The size counts the terminator and the result does not: size 4 leaves room for "Ten" and
  // returns 3, size 1 holds only the terminator and returns 0.
  struct Case {
    int32_t size;
    int32_t result;
    const char* text;
  };
  for (const Case c : {Case{4, 3, "Ten"}, Case{1, 0, ""}, Case{64, 10, "Ten bytes!"}}) {
    char buffer[64];
    // Filling with 'x' makes a missing terminator show up as a wrong string.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(LoadStringA(nullptr, 1, buffer, c.size), c.result) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'x') << "a size of 0 writes nothing";
  // String 0 exists but is empty. The result is 0 as for a failure, and the terminator is still
  // written.
  EXPECT_EQ(LoadStringA(nullptr, 0, buffer, 8), 0) << "an empty string";
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(LoadStringA(nullptr, 1, nullptr, 8), 0);
}

// The install folder is unset here, so there is no default module. The buffer must still be ended,
// since callers may print it without looking at the result.
TEST_F(ModuleCacheTest, LoadStringWithoutAModuleEmptiesTheBuffer) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(LoadStringA(nullptr, 1, buffer, 8), 0);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ModuleCacheTest, AcceleratorTablesStopAtTheLastEntryAndAreCached) {
  WriteInstalled(kDefaultModuleName, LibraryImage());
  HACCEL table = LoadAcceleratorsA(nullptr, os::MakeIntResource(1));
  ASSERT_NE(table, nullptr);
  // Two, not three: reading stops after 'B', the entry with bit 0x80.
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries[0].fVirt, 0x09);
  EXPECT_EQ(table->entries[0].key, 'A');
  EXPECT_EQ(table->entries[0].cmd, 101);
  EXPECT_EQ(table->entries[1].fVirt, 0x01) << "bit 0x80 is cleared";
  EXPECT_EQ(LoadAcceleratorsA(nullptr, "#1"), table);
  HACCEL tiny = LoadAcceleratorsA(nullptr, os::MakeIntResource(2));
  ASSERT_NE(tiny, nullptr) << "a 5-byte table is empty but found";
  EXPECT_TRUE(tiny->entries.empty());
  // An empty table is cached like a full one, so asking again gives the same pointer.
  EXPECT_EQ(LoadAcceleratorsA(nullptr, os::MakeIntResource(2)), tiny);
  HACCEL keys = LoadAcceleratorsA(nullptr, "Keys");
  ASSERT_NE(keys, nullptr);
  EXPECT_NE(LoadAcceleratorsA(nullptr, "KEYS"), keys) << "a name keeps its case in the cache";
  EXPECT_EQ(LoadAcceleratorsA(nullptr, os::MakeIntResource(3)), nullptr);
}

TEST_F(ModuleCacheTest, FreeLibraryForgetsTheRecordsOfTheModule) {
  const std::string path = WriteInstalled("orbword.dll", LibraryImage());
  HMODULE module = LoadLibraryA("orbword.dll");
  ASSERT_NE(module, nullptr);
  HRSRC resource = FindResourceA(module, os::MakeIntResource(100), os::MakeIntResource(kRcData));
  HACCEL table = LoadAcceleratorsA(module, os::MakeIntResource(1));
  ASSERT_NE(resource, nullptr);
  ASSERT_NE(table, nullptr);
  // This was the only reference, so the view is unmapped here, while the two records taken from it
  // are still held by the test.
  EXPECT_EQ(FreeLibrary(module), 1);
  // The old records answer nothing from the unmapped view, and stay addressable.
  EXPECT_EQ(LoadResource(nullptr, resource), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, resource), 0u);
  // The entries were copied out of the image, so they remain readable after it is gone.
  EXPECT_EQ(table->entries.size(), 2u);
  // A library opened again gets records of its own, wherever it lands.
  PeImageBuilder builder;
  // One byte instead of five, and a 'Z' entry instead of 'A', so a stale record would be noticed
  // at once.
  builder.Add(PeName::Id(kRcData), PeName::Id(100), 0, Bytes{7});
  builder.Add(PeName::Id(kAccelerators), PeName::Id(1), 0, install::AcceleratorResource({{0x80, 'Z', 9}}));
  dir_.Write("orbword.dll", builder.Build());
  HMODULE again = LoadLibraryA("orbword.dll");
  ASSERT_NE(again, nullptr);
  HRSRC fresh = FindResourceA(again, os::MakeIntResource(100), os::MakeIntResource(kRcData));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, fresh), 1u);
  HACCEL fresh_table = LoadAcceleratorsA(again, os::MakeIntResource(1));
  ASSERT_NE(fresh_table, nullptr);
  ASSERT_EQ(fresh_table->entries.size(), 1u);
  EXPECT_EQ(fresh_table->entries[0].key, 'Z');
}

TEST_F(ModuleCacheTest, TraceAppendsStampedLinesToTheNamedFile) {
  const std::string trace = dir_.File("res.log");
  const char* saved = std::getenv("MW_RES_TRACE");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  ::setenv("MW_RES_TRACE", trace.c_str(), 1);
  // The variable has to be set before this first call, since the cache reads it once.
  EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, os::MakeIntResource(1), os::MakeIntResource(kRcData)), nullptr);
  if (saved != nullptr) {
    ::setenv("MW_RES_TRACE", previous.c_str(), 1);
  } else {
    ::unsetenv("MW_RES_TRACE");
  }
  std::ifstream file(trace);
  std::string first;
  std::string second;
  // The cache is still alive here, so its lines must reach the file as they are written and not
  // only when it closes.
  ASSERT_TRUE(std::getline(file, first));
  ASSERT_TRUE(std::getline(file, second));
  ASSERT_EQ(first.front(), '[');
  const size_t close = first.find("] ");
  ASSERT_NE(close, std::string::npos);
  // Skips the "] " that ends the stamp, whose contents vary. The 28 characters are exactly the
  // length of the expected text, so whatever follows the arrow is not compared.
  EXPECT_EQ(first.substr(close + 2, 28), "LoadLibraryA(missing.dll) ->");
  EXPECT_NE(second.find("FindResourceA(null module"), std::string::npos);
  // The switch is read once: the cache keeps tracing after the variable is gone.
  EXPECT_EQ(LoadLibraryA("other.dll"), nullptr);
  // A new stream reads from the start and sees the line added since the first one was opened.
  std::ifstream again(trace);
  std::stringstream all;
  all << again.rdbuf();
  EXPECT_NE(all.str().find("LoadLibraryA(other.dll)"), std::string::npos);
}

// A cache built without a callback asks the installed ConfigStore for install_dir. The inner scope
// ends the cache before the store is taken out, and the cache is uninstalled before it is
// destroyed.
TEST(ModuleCacheConfig, TakesTheInstallFolderFromTheInstalledStore) {
  test::TempDir dir;
  dir.Write("orbword.dll", LibraryImage());
  ConfigStore config;
  config.Parse("install_dir = " + dir.path().string() + "\n");
  ConfigStore* previous_config = InstallConfigStore(&config);
  {
    ModuleCache cache;
    ModuleCache* previous = InstallModuleCache(&cache);
    EXPECT_EQ(cache.InstallDir(), dir.path().string());
    EXPECT_NE(LoadLibraryA("orbword.dll"), nullptr);
    InstallModuleCache(previous);
  }
  InstallConfigStore(previous_config);
}

// Either kind of slash at the end counts as a separator. Otherwise a backslash is added even after
// a path with forward slashes, giving "/games\a.dll".
TEST(JoinPath, AddsABackslashOnlyWhenNeeded) {
  EXPECT_EQ(JoinPath("", "RORUZU.EXE"), "RORUZU.EXE");
  EXPECT_EQ(JoinPath("C:\\Games\\", "a.dll"), "C:\\Games\\a.dll");
  EXPECT_EQ(JoinPath("/games/", "a.dll"), "/games/a.dll");
  EXPECT_EQ(JoinPath("/games", "a.dll"), "/games\\a.dll");
}

TEST(FileExists, FindsFilesAndFoldersTheWayModulesAreOpened) {
  test::TempDir dir;
  dir.Write("OrbWord.dll", std::string("x"));
  const std::string folder = dir.path().string();
  EXPECT_TRUE(FileExists(folder));
  EXPECT_TRUE(FileExists(folder + "/OrbWord.dll"));
  // The joined path has a backslash and the wrong case, and must still find OrbWord.dll, so the
  // check has to resolve names as module loading does.
  EXPECT_TRUE(FileExists(JoinPath(folder, "ORBWORD.DLL")));
  EXPECT_FALSE(FileExists(folder + "/baseword.dll"));
  EXPECT_FALSE(FileExists(""));
}

TEST(ModuleCalls, AnswerNothingWithoutAnInstalledCache) {
  // With no cache installed the calls must return null instead of reaching through the pointer.
  // The previous cache is put back at the end for later tests.
  ModuleCache* previous = InstallModuleCache(nullptr);
  EXPECT_EQ(LoadLibraryA("orbword.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, os::MakeIntResource(1)), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, os::MakeIntResource(32512)), nullptr);
  InstallModuleCache(previous);
}

}  // namespace
}  // namespace qor::minwin
