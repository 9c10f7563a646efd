// The firm's locations and the workstation's settings.
//
// The location record and the workstation data share one 680-byte area:
// the workstation file is read into it, then a location record over its
// first 279 bytes, so that it holds the current location followed by the
// workstation's printer list and keyboard flag.
#pragma once

#include <cstdint>
#include <string>

namespace zt {

inline constexpr int kMaxLocations = 25;

// Number of locations of the firm (records of the location file, at most
// 25); set by read_company_info.
extern int location_count;

// The shared area (680 bytes).
uint8_t* company_area();

// Path of this workstation's file: info_dir + "/info." + ZTUSER as three
// digits ("/info.000" when ZTUSER is unset).
std::string workstation_path();

// Loads the workstation file and the first location.  0, or -1 after the
// operator has seen the failure.
[[nodiscard]] int read_company_info();

// Reads the location with this index (location number - 1) into the area.
// 0 when it is there, 1 otherwise.  A negative index reads |index| and
// reports nothing when it is missing.
[[nodiscard]] int get_location(int index);

// Tells the record manager that get_location reads the firm's locations
// next (bt_prefetch on the location file: every location up to
// location_count, at most 25), opening the file for the run when it is not
// yet open; a file that cannot be opened is left to get_location, which
// says so.  A report's pass hints them with each block of its cases: the
// cases, their group breaks and page headings read their locations.
void hint_every_location();

// Forgets the location remembered by get_location: the area's first 279
// bytes no longer hold it (the printer selection reads the workstation
// file over them).
void forget_location();

}  // namespace zt
