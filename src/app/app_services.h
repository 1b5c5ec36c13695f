// The application's small services behind the application-global functions: the vote notice and answer,
// the multiplayer waiting box, the player-information message, the help file and the option values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::app {

class ClassicCommLayer;

// The help file: the libraries' folder, a backslash when it is not empty, then "kvhelp.hlp".
std::string HelpFilePath();
// The bytes of a player-information message (id 18): the u32 type id, then the message's fields (kind,
// slot, name, stamp).
std::vector<uint8_t> EncodePlayerInfo(int32_t kind, int32_t slot, const std::string& name, int32_t stamp);
// Encodes the message and hands it to the classic layer (send with flags 4, then flush).
void SendPlayerInfo(ClassicCommLayer& comm, int32_t kind, int32_t slot, std::string name, int32_t stamp);

}  // namespace qor::app
