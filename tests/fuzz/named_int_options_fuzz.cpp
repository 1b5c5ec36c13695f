// Fuzzes the command-line parsing of the named integer options with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/campaign.h"
#include "core/base/named_int_options.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  qor::NamedIntOptions options;
  for (const char* name : {"MinimumReceiveLatency", "MaximumReceiveLatency", "MinimumSendLatency",
                           "MaximumSendLatency", "DropReceivePercent", "DropSendPercent", "DupeReceivePercent",
                           "DupeSendPercent", "UseWaitForSingleObject", "A", "-", ""})
    options.Add(name, 0);
  // The command line is a 0-terminated text; an embedded 0 ends it.
  const std::string text(reinterpret_cast<const char*>(data), size);
  options.ParseCommandLine(text.c_str());
  for (const qor::NamedIntOptions::Option& option : options.Options())
    if (option.value < 0) __builtin_trap();  // a hyphen is a separator, so no value is ever negative
  qor::test::NoteFuzzInputAccepted();  // any text is a command line
  return 0;
}
