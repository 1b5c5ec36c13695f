// The file-helper error code and the module that names the data files.
#include "core/base/file_error.h"

#include <gtest/gtest.h>

#include "core/base/file_stream.h"
#include "support/fake_win32.h"
#include "support/temp_dir.h"

namespace qor {
namespace {

TEST(FileErrorTest, SettingTheModuleResetsTheCode) {
  test::FakeWin32 fake;
  os::HMODULE library = fake.resources().AddModule("texts.dll");
  SetFileErrorCode(kFileErrorMissingText);
  SetFileResourceModule(library);
  EXPECT_EQ(GetFileErrorCode(), kFileErrorNone);
  EXPECT_EQ(GetFileResourceModule(), library);

  SetFileErrorCode(kFileErrorOpenFailed);
  EXPECT_EQ(GetFileErrorCode(), 2);
  // No module named: the program's own module, which the resource layer answers for a null name.
  SetFileResourceModule(nullptr);
  EXPECT_EQ(GetFileResourceModule(), fake.resources().DefaultModule());
  EXPECT_EQ(GetFileErrorCode(), 0);
}

TEST(FileErrorTest, WithoutAResourceLayerTheModuleStaysNull) {
  os::ResourceBackend* previous = os::InstallResourceBackend(nullptr);
  SetFileErrorCode(kFileErrorEmptyName);
  SetFileResourceModule(nullptr);
  EXPECT_EQ(GetFileResourceModule(), nullptr);
  EXPECT_EQ(GetFileErrorCode(), 0);
  os::InstallResourceBackend(previous);
}

TEST(FileErrorTest, CloseInputFileClearsTheStateOfAReadToTheEnd) {
  test::TempDir dir;
  const std::string path = dir.Write("table.dat", std::string("ab"));
  io::ifstream in(path.c_str(), io::ios::in | io::ios::nocreate | io::ios::binary);
  ASSERT_TRUE(in.is_open());
  char bytes[4] = {};
  in.read(bytes, 4);
  EXPECT_NE(in.rdstate() & io::ios::eofbit, 0);
  CloseInputFile(in);
  EXPECT_EQ(in.rdstate(), 0);
  EXPECT_FALSE(in.is_open());
  // Closing again finds no file and sets fail.
  CloseInputFile(in);
  EXPECT_NE(in.rdstate() & io::ios::failbit, 0);
}

}  // namespace
}  // namespace qor
