// The LAN self-test's report, heartbeat and result lines, and its configuration from the environment.
#include "smoke/lan/lan_smoke_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/lan_game.h"
#include "smoke/lan/lan_smoke_config.h"

namespace qor::smoke {
namespace {

namespace fs = std::filesystem;

// Checks the text the LAN self-test writes and the settings it reads. The report cases format a
// report, write it to a JSON file named after the role and read it back in binary, so line endings
// count. The heartbeat cases turn a record, filled by hand or collected from a fresh LanGame, into
// a line of text. The configuration cases set environment variables and compare the return code,
// the standard error text or the fields filled in. The environment belongs to the whole process,
// so LanSmokeEnvironment clears it around each configuration that is read.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own under the test's temporary folder, emptied first.
fs::path ScratchFolder(const std::string& name) {
  // The name keeps the cases' folders apart, so one case's clearing cannot remove another's files.
  const fs::path folder = fs::temp_directory_path() / ("qortest-lan-smoke-" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(LanSmokeReport, JsonEscapeEscapesEveryControlByteAndKeepsHighBytes) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"line\nbreak", "line\\nbreak"},
      {"carriage\rreturn", "carriage\\rreturn"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\saves\\lan", "C:\\\\saves\\\\lan"},
      {"tab\there", "tab\\there"},
      {"back\bspace form\ffeed", "back\\bspace form\\ffeed"},
      {std::string("one\x01two"), "one\\u0001two"},
      {std::string("\x1f"), "\\u001f"},
      {"\xc3\xa9t\xe9", "\xc3\xa9t\xe9"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.text), c.escaped) << c.text;
}

TEST(LanSmokeReport, TheReportHasItsKeysInOrderOnePerLineAndParsesAsJson) {
  LanSmokeReport report;
  report.success = true;
  // Holds a raw line feed, which must come out escaped: written as it is, it would split the line
  // and upset the count of lines below.
  report.error = "tab\there \"quoted\"\nand \x01 more";
  report.initial_tick = 10;
  // Lower than the initial tick on purpose, to pin down how the difference is written.
  report.final_tick = 5;
  report.accepted_orders = 3;
  report.rename_applied = true;
  report.automatic_checkpoints = 2;
  report.manual_checkpoint = true;
  report.movie_state = 17;
  report.checkpoint = "C:\\lan\\manual.sav";
  const std::string text = FormatLanSmokeReport("host", report);

  const std::vector<std::string> keys = {"role", "success", "error", "initial_tick", "final_tick",
                                         "ticks_advanced", "accepted_orders", "guest_order_sent",
                                         "rename_applied", "reconnect_verified", "automatic_checkpoints",
                                         "manual_checkpoint", "battle_completed", "battle_vote_submitted",
                                         "endgame_completed", "movie_state", "lan_closed", "resumed", "checkpoint"};
  std::vector<std::string> lines;
  size_t start = 0;
  // Takes the text before each line feed and moves start just past it. A rest without a line feed
  // is never added, so start equals the text's size only if the last line is closed.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line ends in LF";
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // 19 keys and the two braces make 21 lines. The check is an ASSERT because the loop below reads
  // lines[i + 1] without a bounds check.
  ASSERT_EQ(lines.size(), keys.size() + 2);
  EXPECT_EQ(lines.front(), "{");
  EXPECT_EQ(lines.back(), "}");
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& line = lines[i + 1];
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(line.rfind("  \"" + keys[i] + "\": ", 0), 0u) << line;
    // Each key's line ends in a comma except the last: for i = 18, 19 < 19 is false. A comma there
    // would make the JSON invalid.
    EXPECT_EQ(line.back() == ',', i + 1 < keys.size()) << line;
  }
  EXPECT_EQ(lines[6], "  \"ticks_advanced\": 4294967291,");

  // The values are compared as the types they were written as: a JSON value handed to EXPECT_EQ whole
  // makes the printer instantiate the library's containers for the failure message, seconds of the batch's
  // compile.
  const nlohmann::json json = nlohmann::json::parse(text);
  EXPECT_EQ(json["role"].get<std::string>(), "host");
  EXPECT_TRUE(json["success"].get<bool>());
  // Parsing undoes the escapes, so equality here shows that the error text survives the round
  // trip.
  EXPECT_EQ(json["error"].get<std::string>(), report.error);
  EXPECT_EQ(json["ticks_advanced"].get<uint64_t>(), 4294967291u);
  EXPECT_EQ(json["movie_state"].get<int64_t>(), 17);
  EXPECT_FALSE(json["guest_order_sent"].get<bool>());
  EXPECT_EQ(json["checkpoint"].get<std::string>(), "C:\\lan\\manual.sav");
}

TEST(LanSmokeReport, WritingReplacesAnEarlierReportAndAStaleOneIsRemovedAtTheStart) {
  const fs::path folder = ScratchFolder("write");
  // The temporary stream closes at the end of the statement, so the old bytes are on disk before
  // the new report is written. Their extra key and CRLF would show in the comparison if anything
  // were kept.
  std::ofstream(folder / "guest.json") << "{\"success\": true, \"old\": 1}\r\n";
  LanSmokeReport report;
  report.error = "timed out waiting for the LAN campaign smoke phases";
  ASSERT_TRUE(WriteLanSmokeReport(folder, "guest", report));
  EXPECT_EQ(ReadFile(folder / "guest.json"), FormatLanSmokeReport("guest", report));

  RemoveStaleLanSmokeReport(folder, "guest");
  EXPECT_FALSE(fs::exists(folder / "guest.json"));
  fs::remove_all(folder);
}

TEST(LanSmokeReport, AReportThatCannotBeOpenedIsOneLineOnStandardError) {
  // The parent exists but "missing" is never created, so opening the file fails. The writer is
  // expected to report that and not to make the folder.
  const fs::path folder = ScratchFolder("unwritable") / "missing";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteLanSmokeReport(folder, "host", LanSmokeReport{}));
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "LAN smoke: could not write report \"" + (folder / "host.json").string() + "\"\n");
  EXPECT_FALSE(fs::exists(folder / "host.json"));
  // Removes the parent, the only folder this case created.
  fs::remove_all(folder.parent_path());
}

TEST(LanSmokeReport, TheHeartbeatWithoutAGameStopsAfterTheStatus) {
  LanSmokeHeartbeat beat;
  beat.can_simulate = true;
  // The quotes come out as they are: the status is plain text here and does not go through the
  // JSON escaping.
  beat.status = "Waiting for \"guest\"";
  EXPECT_EQ(FormatLanSmokeHeartbeat("host", beat),
            "LAN smoke host heartbeat: flow=-1 phase=-1 tick=0 hold=-1 pauseTick=-1 pausePhase=-1 canSimulate=1 "
            "connected=0 paused=0 replica=0 status=Waiting for \"guest\"\n");
}

TEST(LanSmokeReport, AFreshLanGameWithoutARunningGameBeatsWithTheDefaults) {
  net::LanGame lan;
  // The digit after canSimulate= is deliberately left open: the line is checked up to it and again
  // from the blank behind it.
  const std::string line = FormatLanSmokeHeartbeat("guest", CollectLanSmokeHeartbeat(lan));
  const std::string head = "LAN smoke guest heartbeat: flow=-1 phase=-1 tick=0 hold=-1 pauseTick=-1 pausePhase=-1 canSimulate=";
  ASSERT_EQ(line.rfind(head, 0), 0u) << line;
  const std::string tail = " connected=0 paused=0 replica=0 status=" + lan.GetStatusText() + "\n";
  // Needed before the subtraction below, where a line shorter than the tail would wrap the
  // unsigned result and make substr throw.
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST(LanSmokeReport, TheHeartbeatOfARunningGameCarriesItsSidesRootAndManager) {
  LanSmokeHeartbeat beat;
  beat.flow_state = 2;
  // Printed labels differ from the field names: 13 appears as phase=13, and replica_tick further
  // down as replica=239.
  beat.cycle_state = 13;
  beat.tick = 240;
  beat.halt = 0;
  beat.hold_step = 0;
  beat.at_hold_step = 0;
  beat.connected = true;
  beat.replica_tick = 239;
  beat.status = "Connected";
  // After the leading true, the values print in this order as sync, target, max, unk and pending.
  // Index 0 is labelled side1 and index 1 side2.
  beat.sides[0] = {true, 240, 241, 242, 7, 1};
  beat.sides[1] = {true, 240, 241, 240, 7, 0};
  beat.has_root = true;
  beat.battles_pending = 1;
  beat.root_word = 0x1a;
  // Printed in decimal, 0x90000000 + 0x11 = 2415919104 + 17 = 2415919121, while the root word and
  // the battle system flags keep their hexadecimal form.
  beat.battle_key = 0x90000011u;
  beat.has_battle_system = true;
  beat.battle_system_flags = 0x400;
  beat.review_pending = 1;
  beat.has_manager = true;
  beat.last_battle_tick = -1;
  EXPECT_EQ(FormatLanSmokeHeartbeat("guest", beat),
            "LAN smoke guest heartbeat: flow=2 phase=13 tick=240 hold=0 pauseTick=0 pausePhase=0 canSimulate=0 "
            "connected=1 paused=0 replica=239 status=Connected side1{sync=240,target=241,max=242,unk=7,pending=1} "
            "side2{sync=240,target=241,max=240,unk=7,pending=0} root70=1 root74=0x1a battleKey=2415919121 "
            "battleSystemFlags=0x400 dataFlag3=1 lastBattleTick=-1\n");
}

TEST(LanSmokeReport, TheResultLineTakesTheStatusWhenThereIsNoError) {
  // An empty error lets the status through. In the second call both are given and the error wins,
  // so "Connected" does not appear.
  EXPECT_EQ(FormatLanSmokeResultLine("host", true, "", "Connected", 412, 1),
            "LAN smoke host succeeded: Connected, tick 412, accepted orders 1\n");
  EXPECT_EQ(FormatLanSmokeResultLine("guest", false, "timed out waiting for the LAN campaign smoke phases",
                                     "Connected", 0, 0),
            "LAN smoke guest failed: timed out waiting for the LAN campaign smoke phases, tick 0, accepted orders 0\n");
}

// Sets the LAN self-test's variables for one case and unsets them again.
class LanSmokeEnvironment {
 public:
  // Clearing at the start also drops values inherited from the shell that runs the tests, which
  // could otherwise change a case's result.
  LanSmokeEnvironment() { Clear(); }
  ~LanSmokeEnvironment() { Clear(); }
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

 private:
  // A variable that a case sets but this list lacks would leak into the cases after it, so the two
  // have to grow together.
  static void Clear() {
    for (const char* name : {"QOR_LAN_SMOKE", "QOR_LAN_SMOKE_OUTPUT", "QOR_LAN_SMOKE_PORT", "QOR_LAN_SMOKE_TIMEOUT",
                             "QOR_LAN_SMOKE_BATTLE", "QOR_LAN_SMOKE_ENDGAME", "QOR_LAN_SMOKE_RESUME",
                             "QOR_LAN_SMOKE_HOST_SIDE"}) {
      unsetenv(name);
    }
  }
};

TEST(LanSmokeConfig, TheRoleAndOutputFolderAreRequiredAndThePortMustBeInRange) {
  const fs::path folder = ScratchFolder("config");
  struct Case {
    std::string role;
    bool with_output;
    const char* port;
    int32_t code;
    std::string error;
    uint16_t expected_port;
  };
  const std::string requires_text = "LAN smoke requires QOR_LAN_SMOKE=host|guest and QOR_LAN_SMOKE_OUTPUT.\n";
  const std::string port_text = "LAN smoke port must be between 1 and 65535.\n";
  // The role must match exactly, so capitals or a trailing blank are refused. 65536 is one past
  // the upper limit, and "80x" is refused whole rather than read as 80. An empty port counts as
  // unset and gives 47624.
  const std::vector<Case> cases = {
      {"HOST", true, nullptr, 2, requires_text, 0},
      {"host ", true, nullptr, 2, requires_text, 0},
      {"host", false, nullptr, 2, requires_text, 0},
      {"host", true, "0", 2, port_text, 0},
      {"host", true, "65536", 2, port_text, 0},
      {"guest", true, "80x", 2, port_text, 0},
      {"guest", true, "", 0, "", 47624},
      {"host", true, nullptr, 0, "", 47624},
      {"host", true, "65535", 0, "", 65535},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so an output folder or port set by one row is gone before the next.
    LanSmokeEnvironment environment;
    environment.Set("QOR_LAN_SMOKE", c.role);
    // Neither level exists at first, so the check for a directory below shows that reading the
    // configuration creates the whole path.
    if (c.with_output) environment.Set("QOR_LAN_SMOKE_OUTPUT", (folder / "out" / "deep").string());
    if (c.port != nullptr) environment.Set("QOR_LAN_SMOKE_PORT", c.port);
    LanSmokeConfig config;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadLanSmokeConfig(config), c.code) << c.role << " " << (c.port ? c.port : "-");
    // Compared in full: a refusal prints its one line and an accepted configuration prints
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    // A refused row's expected port of 0 is only a filler and is not compared.
    if (c.code == 0) {
      EXPECT_EQ(config.port, c.expected_port);
      EXPECT_TRUE(config.output.is_absolute());
      EXPECT_TRUE(fs::is_directory(config.output));
    }
  }
  fs::remove_all(folder);
}

TEST(LanSmokeConfig, AnEarlierReportOfTheRoleIsGoneOnceTheFolderIsMade) {
  const fs::path folder = ScratchFolder("stale");
  std::ofstream(folder / "host.json") << "{\"success\": true}\n";
  // The other role's report has to survive, so that a host and a guest can share one output
  // folder.
  std::ofstream(folder / "guest.json") << "{\"success\": true}\n";
  LanSmokeEnvironment environment;
  environment.Set("QOR_LAN_SMOKE", "host");
  environment.Set("QOR_LAN_SMOKE_OUTPUT", folder.string());
  LanSmokeConfig config;
  ASSERT_EQ(ReadLanSmokeConfig(config), 0);
  EXPECT_FALSE(fs::exists(folder / "host.json"));
  EXPECT_TRUE(fs::exists(folder / "guest.json"));
  fs::remove_all(folder);
}

TEST(LanSmokeConfig, TheTimeoutTheSwitchesAndTheHostsOwnValuesAreRead) {
  const fs::path folder = ScratchFolder("values");
  struct Case {
    std::string role;
    const char* timeout;
    uint32_t seconds;
    bool switches;
  };
  // "10s" gives 80 and not 10, as text after the digits spoils the whole value; "0" lies below the
  // range and gives 80 too.
  for (const Case& c : {Case{"host", "3600", 3600, true}, Case{"host", "10s", 80, false}, Case{"guest", "0", 80, true}}) {
    LanSmokeEnvironment environment;
    environment.Set("QOR_LAN_SMOKE", c.role);
    environment.Set("QOR_LAN_SMOKE_OUTPUT", folder.string());
    environment.Set("QOR_LAN_SMOKE_TIMEOUT", c.timeout);
    // "1" and "yes" both switch on, while a variable that is set but empty leaves the switch off.
    environment.Set("QOR_LAN_SMOKE_BATTLE", c.switches ? "1" : "");
    environment.Set("QOR_LAN_SMOKE_ENDGAME", c.switches ? "yes" : "");
    // Set for the guest as well, so its empty resume and host side below come from the role and
    // not from a missing variable.
    environment.Set("QOR_LAN_SMOKE_RESUME", "saved.qcp");
    environment.Set("QOR_LAN_SMOKE_HOST_SIDE", "2");
    LanSmokeConfig config;
    ASSERT_EQ(ReadLanSmokeConfig(config), 0) << c.role << " " << c.timeout;
    EXPECT_EQ(config.role, c.role);
    EXPECT_EQ(config.timeout_seconds, c.seconds) << c.timeout;
    EXPECT_EQ(config.battle, c.switches);
    EXPECT_EQ(config.endgame, c.switches);
    // The guest resumes nothing and keeps the host's side, whatever its environment says.
    const bool host = c.role == "host";
    EXPECT_EQ(config.resume, host ? "saved.qcp" : "") << c.role;
    EXPECT_EQ(config.host_side, host ? "2" : "") << c.role;
  }
  fs::remove_all(folder);
}

TEST(LanSmokeConfig, TheTimeoutFallsBackTo80SecondsOutsideOneTo3600) {
  struct Case {
    const char* text;
    uint32_t seconds;
  };
  // Both limits, 1 and 3600, are accepted, and null stands for an unset variable. The 20-digit
  // value exceeds 64 bits and must fall back to 80 instead of wrapping into the range.
  for (const Case& c : {Case{nullptr, 80}, Case{"", 80}, Case{"0", 80}, Case{"3601", 80}, Case{"10s", 80},
                        Case{"3600", 3600}, Case{"1", 1}, Case{"99999999999999999999", 80}}) {
    EXPECT_EQ(ParseLanSmokeTimeout(c.text), c.seconds) << (c.text ? c.text : "unset");
  }
}

TEST(LanSmokeConfig, TheHostSideIsOneOrTwoByItsLeadingDigits) {
  struct Case {
    const char* text;
    int32_t side;
  };
  // Unlike the timeout, text after the digits is ignored: "2x" gives 2. A number other than 1 or
  // 2, or a text without leading digits, gives 0.
  for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{"2x", 2}, Case{"0", 0}, Case{"3", 0}, Case{"x1", 0},
                        Case{"", 0}}) {
    EXPECT_EQ(ParseLanSmokeHostSide(c.text), c.side) << c.text;
  }
}

}  // namespace
}  // namespace qor::smoke
