// The command HUD's control identifiers: every interactive control has one fixed 64-bit id, the same in
// every build and run, so hit testing, tooltips and a review run that presses controls by id agree. A
// repeated control's id is FNV-1a over the eight bytes of its index (widened, lowest byte first) from its
// kind's starting state.
#pragma once

#include <cstdint>

namespace qor::battle_ui {

struct HudControlId {
  static constexpr uint64_t kPrime = 0x100000001B3ull;

  static constexpr uint64_t Hash(uint64_t start, uint64_t index) {
    uint64_t h = start;
    for (int byte = 0; byte < 8; ++byte) h = (h ^ ((index >> (8 * byte)) & 0xFF)) * kPrime;
    return h;
  }
  // A byte index is zero-extended, a signed index sign-extended (-1 is eight 0xFF bytes).
  static constexpr uint64_t OfByte(uint64_t start, uint8_t index) { return Hash(start, index); }
  static constexpr uint64_t OfInt(uint64_t start, int32_t index) {
    return Hash(start, static_cast<uint64_t>(static_cast<int64_t>(index)));
  }

  static constexpr uint64_t DoctrineCard(uint8_t setting) { return OfByte(0x8AE06998A9C3EC82ull, setting); }
  static constexpr uint64_t OrderButton(uint8_t order) { return OfByte(0xA4B4BFEF3103B450ull, order); }
  static constexpr uint64_t PowerButton(uint8_t option) { return OfByte(0x574237DCB44393D1ull, option); }
  static constexpr uint64_t SignalButton(uint8_t signal) { return OfByte(0x83C9A0431542B9DCull, signal); }
  static constexpr uint64_t DoctrineOption(int32_t option) { return OfInt(0xE9B40495FC9A79B1ull, option); }
  static constexpr uint64_t RosterGroupRow(int32_t group) { return OfInt(0x386B392E2B243776ull, group); }
  static constexpr uint64_t RosterUnitRow(int32_t unit) { return OfInt(0x8AAE25B09B8A9A2Dull, unit); }
  static constexpr uint64_t RosterDropRow(uint8_t category) { return OfByte(0xCFF79F41D71A46AFull, category); }
  static constexpr uint64_t BriefingGroup(int32_t group) { return OfInt(0xD4A209E7B03BBA4Bull, group); }
  static constexpr uint64_t AutoPauseToggle(uint8_t alert) { return OfByte(0x04094C112F1F368Full, alert); }
  static constexpr uint64_t PaletteChoice(uint8_t choice) { return OfByte(0x14C7C2289E887497ull, choice); }
  static constexpr uint64_t HudSizeChoice(int32_t choice) { return OfInt(0xECBDAE5B5CD2883Aull, choice); }
  static constexpr uint64_t DefenceEntry(int32_t defence) { return OfInt(0xDC49DBC70E2D7825ull, defence); }
  static constexpr uint64_t EventLogEntry(int32_t entry) { return OfInt(0x7D67FCE3E5C09680ull, entry); }

  static constexpr uint64_t StartBattle = 0xBEB3BF98C1093EF7ull;
  static constexpr uint64_t OptionsButton = 0xB75D8CDC3A7CE4A6ull;
  static constexpr uint64_t WithdrawFleetButton = 0x198B419F996B0599ull;
  static constexpr uint64_t ConfirmWithdrawFleet = 0x470957B417872ABFull;
  static constexpr uint64_t TakeCommandToggle = 0xC9BA2680D55C70A4ull;
  static constexpr uint64_t ImmediateResult = 0xEFDC5CFF60952EFDull;
  static constexpr uint64_t FireNullbeam = 0x27DF9F58633F05D6ull;
  static constexpr uint64_t FoldRoster = 0x62E8C0D84024E680ull;
  static constexpr uint64_t FoldSignals = 0x73527B006E200AA0ull;
  static constexpr uint64_t FoldEventLog = 0x11C2A981C43EA436ull;
  static constexpr uint64_t CompactCommandPanel = 0xF9CD563C06E0C905ull;
  static constexpr uint64_t BannerTakeCommand = 0xB5F4EDAC1A59AF98ull;
  // The popups' frames and the withdraw dialog's other regions.
  static constexpr uint64_t DoctrinePickerFrame = 0x5B1E7C04D93A62F1ull;
  static constexpr uint64_t OptionsFrame = 0x2F6A9D81C4E0B537ull;
  static constexpr uint64_t WithdrawBackdrop = 0x93C4E15A7B0D28F6ull;
  static constexpr uint64_t WithdrawDialogFrame = 0x6D08F3B2A91C4E75ull;
  static constexpr uint64_t KeepFighting = 0xC1A7259E64F3D80Bull;
};

}  // namespace qor::battle_ui
