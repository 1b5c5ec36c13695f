// The one-line description of a fleet or another object in the finders and the object windows: its name
// and, with enhancements on, when it arrives.
#pragma once

#include <string>

namespace qor {
class DatRecord;
class GameObj;
}  // namespace qor

namespace qor::dialogs {

// The display name followed by AppendTravelEta.
std::string DescribeFleet(const GameObj& object);
// Appends " (ETA <day>)" with enhancements on for an object under way whose arrival day the rules know and
// is not 0; otherwise the text stays as it is.
void AppendTravelEta(std::string& text, const GameObj& object);

// The name of a static type record: its own name, else the text its name reference gives; empty for none.
std::string TypeRecordName(const DatRecord* record);

}  // namespace qor::dialogs
