#include "install/ship_name_lists.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ai/tasks/ai_naming_task.h"

namespace qor::install {

namespace {

// Each side's words: every name is one of the first and one of the second, so that a side's names share a
// voice and no two of its names are the same.
constexpr std::array<std::string_view, 8> kAllianceFirst = {"Bright", "Free", "Steadfast", "Valiant",
                                                           "Quiet", "Open", "Swift", "True"};
constexpr std::array<std::string_view, 10> kAllianceSecond = {"Harbor", "Promise", "Lantern", "Meadow", "Covenant",
                                                             "Horizon", "Sparrow", "Compass", "Beacon", "Tide"};
constexpr std::array<std::string_view, 10> kEmpireFirst = {"Iron", "Grim", "Black", "Eternal", "Sable",
                                                          "Dread", "Cold", "Stern", "Ashen", "Silent"};
constexpr std::array<std::string_view, 12> kEmpireSecond = {"Sovereign", "Edict", "Talon", "Bastion",
                                                           "Verdict", "Scourge", "Throne", "Lash",
                                                           "Hammer", "Dominion", "Warden", "Decree"};

// The k-th name of the words: the first word k mod F, the second (k / F + k) mod S. With F + 1 and S
// coprime the first F x S values of k give F x S different pairs, the second word changing from one name
// to the next.
template <size_t F, size_t S>
std::string NameOf(const std::array<std::string_view, F>& first, const std::array<std::string_view, S>& second,
                   uint32_t k) {
  static_assert(std::gcd(F + 1, S) == 1);
  return std::string(first[k % F]) + " " + std::string(second[(k / F + k) % S]);
}

template <size_t F, size_t S>
void AddSide(ResourceLibrary& texts, int32_t side, const std::array<std::string_view, F>& first,
             const std::array<std::string_view, S>& second) {
  uint32_t k = 0;
  for (int32_t list = 0; list < AiTask14::kListCount; ++list) {
    const AiTask14::NameList names = AiTask14::ListOf(side, list);
    for (int32_t i = 0; i < names.length; ++i, ++k) {
      if (k >= F * S) throw std::logic_error("more ship names asked for than the words make");
      texts.String(static_cast<uint32_t>(names.first + i), NameOf(first, second, k));
    }
  }
}

}  // namespace

void AddShipNameLists(ResourceLibrary& texts) {
  AddSide(texts, 1, kAllianceFirst, kAllianceSecond);
  AddSide(texts, 2, kEmpireFirst, kEmpireSecond);
}

}  // namespace qor::install
