// Finding, opening and reading the data table files: names from text resources, the text form's fields.
#pragma once

#include <cstdint>
#include <string>

namespace qor::io {
class istream;
class ifstream;
}  // namespace qor::io

namespace qor {

// Resource ids of the folder prefix and the file names of the data files (RCDATA texts).
inline constexpr uint16_t kDataFolderStringId = 1602;

// The text of an RCDATA resource of the text-resource module: at most 255 characters, up to its first
// zero. A missing resource sets the file error code to 4 and answers the empty text.
std::string LoadResourceText(uint16_t resource_id);

// Sets the file error code to 0; an empty name sets 1 and opens nothing; otherwise opens the file for
// binary reading without creating it. The name may be written the Windows way: backslashes and any
// letter case are matched against the file system (os/file_path.h). A failed open sets 2.
// Answers 1 when the file is open.
int OpenInputFile(io::ifstream& in, const std::string& name);

// Text form. A field ends at a comma, a line feed or the end of the input; a field starting with a
// double quote is quoted (two quotes in a row stand for one, a comma is part of the value, a quote
// followed by any other character closes it and that character is consumed). A carriage return is an
// ordinary character. Once a line has ended (end_of_line set) further reads give empty fields until
// the flag is cleared by SkipToLineEnd.

// Fields longer than this keep their first characters only; the rest is read and dropped. No value of
// the data files comes near it, and a hostile file must not grow the scratch without end.
inline constexpr size_t kMaxTextFieldLength = 4095;

// Reads one field into `field` (replacing its content); sets end_of_line at a line feed or the end of
// the input.
void ReadTextField(io::istream& in, std::string& field, bool& end_of_line);
// Reads and drops fields until the line has ended or the input failed, then clears the flag.
void SkipToLineEnd(io::istream& in, bool& end_of_line);
// Drops fields, across lines, up to one whose first four characters are asterisks (or until the input
// fails), then the rest of that line.
void SkipTextHeader(io::istream& in);

// Field conversions, the formatted integer extraction of the classic streams over the field's text:
// white space skipped, base from the text (010 is 8, 0x1F is 31), at most 15 characters, no digits 0.
int32_t ParseTextInt32(const std::string& field);
uint32_t ParseTextUInt32(const std::string& field);
// -32768 ... 65535 are kept; anything else gives 65535.
uint16_t ParseTextUInt16(const std::string& field);
// Saturates at -32768 and 32767.
int16_t ParseTextInt16(const std::string& field);

// The reading state of one text table: its input, the field scratch and the end-of-line flag.
class TextLineReader {
 public:
  explicit TextLineReader(io::istream& in) : in_(in) {}
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  io::istream& GetStream() { return in_; }
  // The next field of the line; empty once the line has ended.
  const std::string& NextField();
  int32_t NextInt32() { return ParseTextInt32(NextField()); }
  uint32_t NextUInt32() { return ParseTextUInt32(NextField()); }
  uint16_t NextUInt16() { return ParseTextUInt16(NextField()); }
  int16_t NextInt16() { return ParseTextInt16(NextField()); }
  // The field last read.
  const std::string& Field() const { return field_; }
  bool AtLineEnd() const { return end_of_line_; }
  // Whether the input has failed (it has reached its end).
  bool InputFailed() const;
  void SkipToLineEnd();
  void SkipHeader();

 private:
  io::istream& in_;
  std::string field_;
  bool end_of_line_ = false;
};

}  // namespace qor
