// The firm's locations by number and name, read from its location file
// (the "info" file of the ZTINFO directory, as the programs read it).
#pragma once

#include <string>
#include <vector>

namespace zt::desk {

struct FirmLocation {
  int number;        // 1..25
  std::string name;  // UTF-8, trailing blanks removed
};

// The locations in number order.  False with *error (the path and the
// record manager's status in words) when the file cannot be read.
bool read_firm_locations(std::vector<FirmLocation>* out, std::string* error);

}  // namespace zt::desk
