/*
 * Turns a canvas's recorded commands into text and compares that text with a stored dump. Small
 * helpers each append one kind of value to a shared string, Line picks the fields for each command
 * type, and DumpDrawList joins the lines in recording order. The comparison is on exact bytes, so
 * a change in a field's name, order or number format makes stored dumps differ. Only after a
 * mismatch are both texts split into lines, to find the first one to report.
 */
#include "support/draw_list_dump.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <vector>

namespace qor::test {

namespace {

using namespace battle_ui;

// std::to_chars ignores the locale and, given no precision, writes the shortest text that reads
// back to the same float: 0.1f gives 0.1 and 2.0f gives 2. It adds no terminator, so the text is
// appended up to result.ptr.
void Number(std::string& out, float v) {
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, result.ptr);
}

void Point(std::string& out, Vec2 p) {
  out += '(';
  Number(out, p.x);
  out += ',';
  Number(out, p.y);
  out += ')';
}

void Box(std::string& out, const battle_ui::Rect& r) {
  out += '(';
  Number(out, r.x);
  out += ',';
  Number(out, r.y);
  out += ',';
  Number(out, r.w);
  out += ',';
  Number(out, r.h);
  out += ')';
}

// Zero padded to eight digits, so a value of 0xFF reads 0x000000FF and colours keep one width.
void Colour(std::string& out, Color c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", c.Value());
  out += buffer;
}

void Stroke(std::string& out, const StrokeStyle& s) {
  out += '(';
  Number(out, s.width);
  out += ',';
  Number(out, s.dash);
  out += ',';
  Number(out, s.gap);
  out += ',';
  Number(out, s.dashOffset);
  out += ',';
  Number(out, s.feather);
  out += ')';
}

void Flag(std::string& out, const char* name, bool v) {
  out += ' ';
  out += name;
  out += v ? "=1" : "=0";
}

void Field(std::string& out, const char* name, float v) {
  out += ' ';
  out += name;
  out += '=';
  Number(out, v);
}

void Points(std::string& out, const std::vector<Vec2>& points) {
  out += " points=";
  for (size_t i = 0; i < points.size(); ++i) {
    if (i != 0) out += ' ';
    Point(out, points[i]);
  }
}

// Printable ASCII as it is, quotes and backslashes escaped, every other byte as \xNN.
void Quoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    // Plain char may be signed: without the cast a byte such as 0xE9 would fail the range test as
    // a negative number and then print as FFFFFFE9 instead of E9.
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += ch;
    } else {
      // Room for the backslash, the x, two digits and the terminator. A newline in the text
      // becomes \x0A, which keeps the command on one line of the dump.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out += buffer;
    }
  }
  out += '"';
}

// The visitor is compiled once per command type, and the constexpr chain keeps only the branch for
// that type. The last branch takes whatever type is not named above it, so a new command type
// needs a branch of its own before it; otherwise it is either written as a clip or fails to
// compile for want of rect and enabled.
void Line(std::string& out, const DrawCommand& command) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, SpriteCmd>) {
          out += "sprite id=" + std::to_string(c.spriteId);
          Flag(out, "angled", c.angledView);
          Flag(out, "reserved", c.reserved);
          out += " pos=";
          Point(out, c.pos);
          Field(out, "heading", c.heading);
          Field(out, "size", c.size);
          out += " tint=";
          Colour(out, c.tint);
          Flag(out, "additive", c.additive);
        } else if constexpr (std::is_same_v<T, RectCmd>) {
          out += "rect ";
          Box(out, c.rect);
          out += " colour=";
          Colour(out, c.colour);
          Field(out, "thickness", c.thickness);
          Flag(out, "additive", c.additive);
        } else if constexpr (std::is_same_v<T, PolylineCmd>) {
          out += "polyline colour=";
          Colour(out, c.colour);
          out += " stroke=";
          Stroke(out, c.stroke);
          Flag(out, "closed", c.closed);
          Flag(out, "additive", c.additive);
          Points(out, c.points);
        } else if constexpr (std::is_same_v<T, ArcCmd>) {
          out += "arc centre=";
          Point(out, c.centre);
          Field(out, "radius", c.radius);
          Field(out, "start", c.start);
          Field(out, "sweep", c.sweep);
          out += " colour=";
          Colour(out, c.colour);
          out += " stroke=";
          Stroke(out, c.stroke);
          Flag(out, "additive", c.additive);
        } else if constexpr (std::is_same_v<T, DiscCmd>) {
          out += "disc centre=";
          Point(out, c.centre);
          Field(out, "inner", c.innerRadius);
          Field(out, "outer", c.outerRadius);
          Field(out, "start", c.start);
          Field(out, "sweep", c.sweep);
          out += " colour=";
          Colour(out, c.colour);
          Flag(out, "additive", c.additive);
          out += " outer_colour=";
          // An unset outer colour is written as a word, so it can't be confused with a colour
          // whose value is zero.
          if (c.outerColour.has_value()) {
            Colour(out, *c.outerColour);
          } else {
            out += "none";
          }
        } else if constexpr (std::is_same_v<T, PolygonCmd>) {
          out += "polygon colour=";
          Colour(out, c.colour);
          Flag(out, "additive", c.additive);
          Points(out, c.points);
          // The field is left out when there are no vertex colours, so a polygon of one colour
          // ends with its points.
          if (!c.vertexColours.empty()) {
            out += " vertex_colours=";
            for (size_t i = 0; i < c.vertexColours.size(); ++i) {
              if (i != 0) out += ' ';
              Colour(out, c.vertexColours[i]);
            }
          }
        } else if constexpr (std::is_same_v<T, TrianglesCmd>) {
          out += "triangles";
          Flag(out, "additive", c.additive);
          out += " vertices=";
          // Each vertex is its position with the colour directly after it, as in (1,2)0xFF0000FF;
          // the space only separates vertices.
          for (size_t i = 0; i < c.vertices.size(); ++i) {
            if (i != 0) out += ' ';
            Point(out, c.vertices[i].pos);
            Colour(out, c.vertices[i].colour);
          }
        } else if constexpr (std::is_same_v<T, TextCmd>) {
          out += "text ";
          Quoted(out, c.text);
          out += " pos=";
          Point(out, c.pos);
          Field(out, "size", c.size);
          out += " colour=";
          Colour(out, c.colour);
          out += " align=" + std::to_string(c.hAlign) + "," + std::to_string(c.vAlign);
          Flag(out, "bold", c.bold);
          Field(out, "max_width", c.maxWidth);
          Flag(out, "clip", c.clipOverflow);
        } else {
          out += "clip ";
          Box(out, c.rect);
          Flag(out, "enabled", c.enabled);
        }
      },
      command);
  out += '\n';
}

// std::getline drops the newlines and gives no empty line after a final one, so a dump of three
// commands yields three lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps newlines as they are on every platform, which the byte comparison with a file
// read back in binary needs. A directory that can't be made is not reported by itself; opening the
// file then fails and the result is false.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

std::string DumpDrawList(const battle_ui::Canvas& canvas) {
  std::string out;
  for (const DrawCommand& command : canvas.Commands()) Line(out, command);
  return out;
}

::testing::AssertionResult MatchesDrawList(const battle_ui::Canvas& canvas, const std::string& expected_path,
                                           const std::string& out_dir) {
  const std::string actual = DumpDrawList(canvas);
  const char* update = std::getenv("QOR_UPDATE_DRAW_LISTS");
  // Only the exact value 1 switches to updating; unset, empty or anything else compares as usual.
  if (update != nullptr && std::strcmp(update, "1") == 0) {
    if (!WriteFile(expected_path, actual)) return ::testing::AssertionFailure() << "cannot write " << expected_path;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(expected_path, std::ios::binary);
  std::string expected;
  // In one read: an iterator's call per byte is the whole cost of a long list at -O0.
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    expected = text.str();
  }
  // Reading through rdbuf leaves the state of `in` alone, so here it still tells whether the file
  // opened. An empty committed file therefore counts as present and matches a canvas without
  // commands.
  if (in && expected == actual) return ::testing::AssertionSuccess();
  const std::filesystem::path written = std::filesystem::path(out_dir) / std::filesystem::path(expected_path).filename();
  WriteFile(written, actual);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!in) return failure << "no committed draw list " << expected_path << "; what was drawn is in " << written;
  const std::vector<std::string> want = SplitLines(expected);
  const std::vector<std::string> got = SplitLines(actual);
  size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  failure << expected_path << " differs at line " << line + 1 << " (" << want.size() << " lines committed, "
          << got.size() << " drawn); what was drawn is in " << written;
  if (line < want.size()) failure << "\n  committed: " << want[line];
  if (line < got.size()) failure << "\n  drawn:     " << got[line];
  return failure;
}

}  // namespace qor::test
