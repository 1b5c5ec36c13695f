// The lobby's two text fields (session name, host address), the clipboard, the choice of a nearby game
// and the join request made from the address or the chosen game.
#include <cstdint>
#include <string>
#include <vector>

#include "minwin/host_window.h"
#include "net/lan_game.h"
#include "net/lan_lobby_window.h"

namespace qor::net {

namespace {

// Edits the lobby's text fields and turns them, or a picked game, into a join request. Typing and
// pasting keep printable ASCII up to the field's limit. A typed address and a picked game replace
// each other: editing the address on the join tab drops the pick, and picking a game clears the
// address. ConnectToHost relies on this, since it looks at the address first and at the pick only
// when the address is blank.
constexpr uint32_t kCtrlC = 3;
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kCtrlU = 21;
constexpr uint32_t kCtrlV = 22;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsPrintable(unsigned char c) { return c >= 32 && c <= 126; }

}  // namespace

std::string TrimAsciiSpace(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

void LanLobbyWindow::DropSelectedHost() {
  selectedHostAddress_.clear();
  selectedHostPort_ = 0;
}

void LanLobbyWindow::OnChar(uint32_t code) {
  LanGame* game = Game();
  // When there is nothing to share, code 3 goes on below, where it is not printable and so enters
  // no field.
  if (code == kCtrlC && tab_ == kTabHost && game != nullptr && game->IsHost() && !shareText_.empty()) {
    Copy(false);
    return;
  }
  if (code == kCtrlV) {
    // Without a focused field the open tab decides: the address on the join tab, otherwise the
    // session name.
    PasteIntoField(focus_ != kFocusNone ? focus_ : (tab_ == kTabJoin ? kFocusAddress : kFocusSessionName));
    return;
  }
  std::string* field = nullptr;
  size_t limit = 0;
  if (focus_ == kFocusSessionName) {
    // The name is locked as soon as a session is active, the address only while this player is a
    // guest.
    if (game != nullptr && game->IsActive()) return;
    field = &sessionName_;
    limit = kSessionNameLimit;
  } else if (focus_ == kFocusAddress) {
    if (game != nullptr && game->IsGuest()) return;
    field = &addressText_;
    limit = kAddressLimit;
    if (tab_ == kTabJoin) DropSelectedHost();
  } else {
    return;
  }
  if (code == kCtrlU) {
    field->clear();
  } else if (code == kBackspace) {
    if (!field->empty()) field->pop_back();
  } else if (code <= 0xFF && IsPrintable(static_cast<unsigned char>(code)) && field->size() < limit) {
    // The range test comes before the narrowing cast; without it code 0x141 would be cut to 0x41
    // and typed as "A".
    field->push_back(static_cast<char>(code));
  }
  statusText_.clear();
  Repaint();
}

void LanLobbyWindow::PasteIntoField(int32_t kind) {
  if (kind != kFocusSessionName && kind != kFocusAddress) return;
  LanGame* game = Game();
  // The same locks as in OnChar, so a paste cannot change a field that typing may not.
  if (game != nullptr && (kind == kFocusSessionName ? game->IsActive() : game->IsGuest())) return;
  const std::string text = TrimAsciiSpace(minwin::GetClipboardString());
  if (text.empty()) {
    SetStatusMessage("Clipboard is empty.", true);
    Repaint();
    return;
  }
  const size_t limit = kind == kFocusSessionName ? kSessionNameLimit : kAddressLimit;
  std::string kept;
  // Characters that are not printable are skipped and do not count towards the limit.
  for (const char c : text) {
    if (kept.size() >= limit) break;
    if (IsPrintable(static_cast<unsigned char>(c))) kept.push_back(c);
  }
  if (kept.empty()) {
    SetStatusMessage("Clipboard does not contain a valid address.", true);
    Repaint();
    return;
  }
  if (kind == kFocusAddress) {
    // A paste replaces the whole field; it is not added to the text already there.
    addressText_ = kept;
    DropSelectedHost();
  } else {
    sessionName_ = kept;
  }
  focus_ = kind;
  statusText_.clear();
  Repaint();
}

void LanLobbyWindow::ChooseNearbyGame(LanGame& game, const DiscoveredHost& host) {
  const int64_t now = Now();
  // Compared before the last click is overwritten below. Both clicks must hit the same address and
  // port within kDoubleClickNs, and a guest cannot trigger a join this way.
  const bool double_click = !game.IsGuest() && host.address == lastHostClickAddress_ &&
                            host.port == lastHostClickPort_ && now - lastHostClickTime_ <= kDoubleClickNs;
  selectedHostAddress_ = lastHostClickAddress_ = host.address;
  selectedHostPort_ = lastHostClickPort_ = host.port;
  lastHostClickTime_ = now;
  // A leftover address would win over this choice in ConnectToHost.
  addressText_.clear();
  focus_ = kFocusNone;
  statusText_.clear();
  if (double_click) {
    ConnectToHost(game);
  } else {
    Repaint();
  }
}

void LanLobbyWindow::ConnectToHost(LanGame& game) {
  const std::string address = TrimAsciiSpace(addressText_);
  std::string host;
  uint16_t port = kDefaultLanPort;
  if (!address.empty()) {
    const size_t colon = address.find(':');
    host = address;
    if (colon != std::string::npos) {
      const std::string digits = TrimAsciiSpace(address.substr(colon + 1));
      size_t read = 0;
      uint64_t value = 0;
      while (read < digits.size() && digits[read] >= '0' && digits[read] <= '9') {
        // Anything past five digits is too large already; the cap keeps the sum from wrapping.
        if (value <= 65535) value = value * 10 + static_cast<uint64_t>(digits[read] - '0');
        ++read;
      }
      // The whole text after the colon must be a number in range: "80a" stops after two of three
      // characters, an empty port reads none, and "123456" exceeds 65535.
      if (read == 0 || read < digits.size() || value < 1 || value > 65535) {
        SetStatusMessage("Invalid port number. Use address or address:port (1-65535).", true);
        Repaint();
        return;
      }
      host = TrimAsciiSpace(address.substr(0, colon));
      port = static_cast<uint16_t>(value);
    }
    // Reached with an empty host by input such as ":80", where only the port was given.
    if (host.empty()) {
      SetStatusMessage("Enter a host IPv4 address before connecting.", true);
      Repaint();
      return;
    }
  } else {
    // The list is fetched afresh, so a picked game that has since disappeared is not joined.
    const std::vector<DiscoveredHost> hosts = game.ListHosts();
    const DiscoveredHost* target = nullptr;
    for (const DiscoveredHost& listed : hosts) {
      if (listed.address == selectedHostAddress_ && listed.port == selectedHostPort_) {
        target = &listed;
        break;
      }
    }
    // A single listed game needs no pick. It is also taken when the earlier pick is gone.
    if (target == nullptr && hosts.size() == 1) {
      target = &hosts.front();
      selectedHostAddress_ = target->address;
      selectedHostPort_ = target->port;
    }
    if (target == nullptr) {
      SetStatusMessage("Select a nearby game or enter the host's IPv4 address.", true);
      Repaint();
      return;
    }
    host = target->address;
    port = target->port;
  }
  focus_ = kFocusNone;
  statusText_.clear();
  // The address's form is the join's to check; its failure shows on the status line.
  game.Join(host, port);
  Repaint();
}

}  // namespace qor::net
