/*
 * Walks the location file along its key 0, from the first record to the end-of-file status, and
 * collects the numbered names as CSV text; a failed open or read ends the walk with a message.
 */
#include "desk/firm_locations.h"

#include <cstdint>
#include <vector>

#include "data/company.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "data/package_files.h"
#include "platform/recmgr/btrv.h"
#include "print/csv_fields.h"
#include "util/status_words.h"

namespace zt::desk {

bool read_firm_locations(std::vector<FirmLocation>* out, std::string* error) {
  out->clear();
  const std::string path = info_dir() + "/info";
  DataFile file(path, kModeReadOnly);
  if (file.status() != kStatusOk) {
    *error = "Error opening " + path + " - " + status_with_words(file.status());
    return false;
  }
  std::vector<uint8_t> rec(location_rec::kLength);
  int op = kOpGetFirst;
  for (;;) {
    // The call takes the length by address, so each pass offers the full buffer size again.
    uint16_t len = static_cast<uint16_t>(rec.size());
    int st = file.call(op, rec.data(), &len, 0);
    if (st == kStatusEndOfFile) break;
    if (st != kStatusOk) {
      *error = "Error reading " + path + " - " + status_with_words(st);
      return false;
    }
    op = kOpGetNext;
    // Stored numbers start at zero: index 0 becomes location 1.
    int number = get_i16(rec.data(), location_rec::index_key) + 1;
    std::string name = get_text(rec.data(), location_rec::loc_name);
    if (name.size() > location_rec::kNameUsed) name.resize(location_rec::kNameUsed);
    // A record numbered outside 1 to kMaxLocations is skipped.
    if (number >= 1 && number <= kMaxLocations) out->push_back({number, csv_text(name)});
  }
  return true;
}

}  // namespace zt::desk
