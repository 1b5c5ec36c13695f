// A whole file read at once, for tests that compare what was written: a stream iterator makes a call per
// byte, which for a picture of megabytes is seconds in the sanitized build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

// The file's bytes; empty when it is missing, empty or cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The same as text.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace qor::test
