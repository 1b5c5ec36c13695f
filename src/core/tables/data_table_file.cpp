// Data file names from text resources, opening them, and the fields of the comma-separated text form.
#include "core/tables/data_table_file.h"

#include <sys/stat.h>

#include <cstring>

#include "core/base/classic_stream.h"
#include "core/base/file_error.h"
#include "core/base/file_stream.h"
#include "core/base/strstream.h"
#include "os/file_path.h"
#include "os/win32_resources.h"

namespace qor {

namespace {

// The longest text a name resource gives.
constexpr size_t kMaxResourceText = 255;

bool IsLineFeed(int c) { return c == '\n'; }

}  // namespace

std::string LoadResourceText(uint16_t resource_id) {
  os::HMODULE module = GetFileResourceModule();
  if (module == nullptr) module = os::GetModuleHandleA(nullptr);
  os::HRSRC resource = os::FindResourceA(module, os::MakeIntResource(resource_id), os::MakeIntResource(os::RT_RCDATA));
  const char* text = nullptr;
  uint32_t size = 0;
  if (resource != nullptr) {
    text = static_cast<const char*>(os::LockResource(os::LoadResource(module, resource)));
    size = os::SizeofResource(module, resource);
  }
  if (text == nullptr) {
    SetFileErrorCode(kFileErrorMissingText);
    return std::string();
  }
  // The resource need not be terminated within its size: never read past it.
  size_t length = 0;
  const size_t limit = size < kMaxResourceText ? size : kMaxResourceText;
  while (length < limit && text[length] != '\0') ++length;
  return std::string(text, length);
}

int OpenInputFile(io::ifstream& in, const std::string& name) {
  SetFileErrorCode(kFileErrorNone);
  if (name.empty()) {
    SetFileErrorCode(kFileErrorEmptyName);
    return 0;
  }
  std::string path = os::ResolveDataPath(name);
  in.open(path.c_str(), io::ios::in | io::ios::nocreate | io::ios::binary);
  io::filebuf* buffer = in.rdbuf();
  if (buffer == nullptr || !buffer->is_open()) {
    SetFileErrorCode(kFileErrorOpenFailed);
    return 0;
  }
  // A folder opens on this system but is no data file; Windows refuses to open it, and so do we.
  struct stat info;
  if (::fstat(buffer->fd(), &info) != 0 || S_ISDIR(info.st_mode)) {
    in.close();
    in.setstate(io::ios::failbit);
    SetFileErrorCode(kFileErrorOpenFailed);
    return 0;
  }
  return 1;
}

void ReadTextField(io::istream& in, std::string& field, bool& end_of_line) {
  field.clear();
  if (end_of_line) return;
  auto append = [&field](int c) {
    if (field.size() < kMaxTextFieldLength) field.push_back(char(c));
  };

  int c = in.get();
  if (c == io::kEof || !in.good() || IsLineFeed(c)) end_of_line = true;
  if (end_of_line || c == ',') return;
  const bool quoted = c == '"';
  if (!quoted) append(c);

  // The opening quote is the previous character of the second one, so "" starts with a literal quote.
  int previous = c;
  bool pending_close = false;
  for (;;) {
    c = in.get();
    if (c == io::kEof || !in.good() || IsLineFeed(c)) {
      end_of_line = true;
      break;
    }
    if (quoted) {
      if (c == '"') {
        if (previous != '"') {
          pending_close = true;
        } else {
          pending_close = false;
          append(c);
        }
      } else if (pending_close) {
        break;  // the separator after the closing quote is consumed
      } else {
        append(c);
      }
    } else {
      if (c == ',') break;
      append(c);
    }
    previous = c;
  }
}

void SkipToLineEnd(io::istream& in, bool& end_of_line) {
  std::string scratch;
  while (!end_of_line && in.good()) ReadTextField(in, scratch, end_of_line);
  end_of_line = false;
}

void SkipTextHeader(io::istream& in) {
  std::string field;
  bool end_of_line = false;
  for (;;) {
    ReadTextField(in, field, end_of_line);
    if (field.compare(0, 4, "****") == 0) break;
    if (!in.good()) return;
    end_of_line = false;
  }
  SkipToLineEnd(in, end_of_line);
}

namespace {

// The field's characters followed by a terminating zero, as the classic extraction sees them.
template <class T>
T ExtractNumber(const std::string& field) {
  io::istrstream text(field.c_str());
  T value = 0;
  text >> value;
  return value;
}

}  // namespace

int32_t ParseTextInt32(const std::string& field) { return ExtractNumber<int>(field); }
uint32_t ParseTextUInt32(const std::string& field) { return ExtractNumber<unsigned int>(field); }
uint16_t ParseTextUInt16(const std::string& field) { return ExtractNumber<unsigned short>(field); }
int16_t ParseTextInt16(const std::string& field) { return ExtractNumber<short>(field); }

const std::string& TextLineReader::NextField() {
  ReadTextField(in_, field_, end_of_line_);
  return field_;
}

bool TextLineReader::InputFailed() const { return !in_.good(); }

void TextLineReader::SkipToLineEnd() { qor::SkipToLineEnd(in_, end_of_line_); }

void TextLineReader::SkipHeader() {
  // The title line's end may already have been reached; the header starts afresh.
  end_of_line_ = false;
  SkipTextHeader(in_);
}

}  // namespace qor
