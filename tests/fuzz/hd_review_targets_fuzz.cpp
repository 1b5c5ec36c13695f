// Fuzz target: the HD review's targets.tsv. A text either reads as targets whose fields hold no tab or line
// end and whose module, group and label are not empty, or is refused with one of the review's errors.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "smoke/review/native_hd_review.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qor::smoke::kMaxHdReviewTargetsBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<qor::smoke::HdReviewTarget> targets;
  try {
    targets = qor::smoke::ReadHdReviewTargets(text);
  } catch (const std::runtime_error&) {
    return 0;
  } catch (const std::invalid_argument&) {
    return 0;
  } catch (const std::out_of_range&) {
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (targets.empty()) __builtin_trap();
  for (const qor::smoke::HdReviewTarget& target : targets) {
    if (target.module.empty() || target.group.empty() || target.label.empty()) __builtin_trap();
    for (const std::string_view field : {std::string_view(target.module), std::string_view(target.group),
                                         std::string_view(target.label)}) {
      if (field.find_first_of("\t\n") != std::string_view::npos) __builtin_trap();
    }
    if (target.module == "module_filename") __builtin_trap();
    (void)qor::smoke::HdReviewCaption(target);
    (void)qor::smoke::HdReviewPageFileName(target.group, 1);
  }
  return 0;
}
