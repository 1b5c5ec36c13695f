// Named integer options that the application fills from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class NamedIntOptions {
 public:
  struct Option {
    std::string name;
    int32_t value = 0;
  };

  // Inserts {name, value} at the front of the list.
  void Add(const std::string& name, int32_t value);
  // Sets option values from text such as "-MinimumSendLatency 50 -DropSendPercent 5". Space and '-' separate
  // tokens; a name takes the decimal number after it (never negative, at most 2147483647) when the number
  // ends at a separator or the end. Anything else is skipped. A null text changes nothing.
  void ParseCommandLine(const char* text);
  void Clear() { options_.clear(); }

  // The first option of that name, or null.
  const Option* Find(const std::string& name) const;
  // In list order (the most recently added first).
  const std::vector<Option>& Options() const { return options_; }

 private:
  Option* FindMutable(const char* name, size_t length);

  std::vector<Option> options_;
};

}  // namespace qor
