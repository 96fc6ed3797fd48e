// Outside Windows the simulator runs under Wine: its places are the Wine
// prefixes'.
#include "lookup/modelplaces.h"

namespace brennick::lookup {

std::vector<std::filesystem::path> ModelPlaces() { return WinePlaces(WineSearchFromEnvironment()); }

}  // namespace brennick::lookup
