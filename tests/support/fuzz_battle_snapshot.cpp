// The battle snapshot text as the fuzz round trip reads and writes it.
#include "support/fuzz_battle_snapshot.h"

#include <memory>
#include <optional>

#include "flow/battle_snapshot.h"
#include "support/battle_fixture.h"

namespace qor::test {

FuzzForm<battle::BattleSetup> BattleSnapshotForm() {
  FuzzForm<battle::BattleSetup> form;
  form.make = [] { return std::make_unique<battle::BattleSetup>(); };
  form.read = [](battle::BattleSetup& setup, io::istream& in) {
    // Taken whole: a character at a time through the stream cost more than reading the snapshot.
    const std::vector<uint8_t> bytes = FuzzStreamRest(in);
    // The bytes are copied as they are, by length, so a zero byte or one above 0x7F reaches the
    // snapshot reader instead of ending or changing the text.
    const std::string text(bytes.begin(), bytes.end());
    std::optional<battle::BattleSetup> read = battle::TryReadBattleSnapshot(text);
    // Refused text leaves `setup` as `make` built it, since the parsed setup is moved in only on
    // success.
    if (!read.has_value()) return false;
    setup = std::move(*read);
    return true;
  };
  form.write = [](const battle::BattleSetup& setup, io::ostream& out) {
    const std::string text = battle::WriteBattleSnapshot(setup);
    out.write(text.data(), static_cast<int>(text.size()));
    return io::IsStreamGood(out);
  };
  return form;
}

std::vector<std::pair<std::string, std::string>> BattleSnapshotSeedInputs() {
  std::vector<std::pair<std::string, std::string>> seeds;
  seeds.emplace_back("empty.snapshot", battle::WriteBattleSnapshot(battle::BattleSetup{}));
  battle::BattleSetup two_fleets = TwoFleetSetup(42);
  // Quotes, a backslash, a tab and a byte outside ASCII in one name, so that the seed starts the
  // fuzzer off with the characters a quoted text field has to carry through writing and reading.
  two_fleets.systemName = "Qel \"Prime\"\\\t\xe9";
  two_fleets.sideParams[1].withdrawRatio = 100;
  // The passenger is added by hand to the second side's units, with its own kind of payload.
  battle::BattleUnitSetup passenger;
  passenger.side = 1;
  passenger.name = "Raiders";
  passenger.payload = battle::PassengerSetup{6, 1};
  two_fleets.units.push_back(passenger);
  seeds.emplace_back("two_fleets.snapshot", battle::WriteBattleSnapshot(two_fleets));
  seeds.emplace_back("generated.snapshot", battle::WriteBattleSnapshot(GeneratedBattle(3, 4, 6, 2, true)));
  // This one is spelled out as text because the writer is given no version to write. The string
  // pieces join into one literal: a piece ending in a space continues its record, and one ending
  // in \n closes it. The last record counts the unit records, here the ossarak and the squadron,
  // so adding or removing a unit means changing `units=2` too. The withdraw value 1e+02 is 100 in
  // exponent form.
  seeds.emplace_back("version_1.snapshot",
                     "qorvessan-battle-snapshot 1\n"
                     "battle system=Ardan picture=0x10 destroyed=0 held-first=empire control=-5 opponent-ai=1 "
                     "human-is-not-alliance=0 seed=99\n"
                     "alliance withdraw=0.25 can-retreat=1 retreat-days=2 human=1\n"
                     "empire withdraw=1e+02 can-retreat=0 retreat-days=0 human=0\n"
                     "ossarak family=0x1b id=0x7 side=alliance type-bits=0x0 type-index=37 name=\"\" completed=1 "
                     "shield-facility=0 hull-max=4000 hull=4000 hangar-free=6\n"
                     "squadron family=0x40 id=0x8 side=alliance type-bits=0x10 type-index=29 name=Blue carrier=0 "
                     "squad-size=6 current-size=5 shield=1 sublight=9 maneuverability=8 detection=20 hyperdrive=0 "
                     "hyperdrive-backup=0 torpedoes=2 torpedo-range=12 fore=0/0/2 aft=0/0/0 port=0/0/0 "
                     "starboard=0/0/0 range=0/0/6\n"
                     "end units=2\n");
  return seeds;
}

}  // namespace qor::test
