// Record layouts of the package's files, defined once: every field's offset,
// width and type.  Report code reads and writes records only through the
// accessors below, never through raw offsets.
//
// Character fields are filled with blanks or zero bytes and carry no
// terminator when full: every reader takes at most the field's width.
// Integers and floating-point values are little-endian, dates are packed
// (day byte, month byte, 16-bit year).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "util/dates.h"  // PackedDate

namespace zt {

struct TextField { uint32_t offset; uint32_t width; };
struct ByteField { uint32_t offset; };
struct I16Field { uint32_t offset; };
struct U32Field { uint32_t offset; };
struct F32Field { uint32_t offset; };
struct F64Field { uint32_t offset; };
struct DateField { uint32_t offset; };
// A table of `count` entries of `stride` bytes starting at `offset`.
struct TableField {
  uint32_t offset, count, stride;
  constexpr uint32_t entry(uint32_t i) const { return offset + i * stride; }
};

// ---- Accessors -----------------------------------------------------------
// `rec` points at the first byte of the record (or of a table entry when
// the field belongs to an entry layout).

// The field's text: at most `width` bytes, ending at the first zero byte.
inline std::string get_text(const uint8_t* rec, TextField f) {
  const char* p = reinterpret_cast<const char*>(rec + f.offset);
  size_t n = 0;
  while (n < f.width && p[n] != '\0') ++n;
  return std::string(p, n);
}
// The field's raw bytes, all `width` of them (zero bytes included).
inline std::string get_raw(const uint8_t* rec, TextField f) {
  return std::string(reinterpret_cast<const char*>(rec + f.offset), f.width);
}
// Stores the text cut to the width; the rest of the field is zero-filled.
inline void set_text(uint8_t* rec, TextField f, std::string_view s) {
  size_t n = s.size() < f.width ? s.size() : f.width;
  std::memcpy(rec + f.offset, s.data(), n);
  std::memset(rec + f.offset + n, 0, f.width - n);
}
// Stores the text cut to the width, the rest blank-padded.
inline void set_text_blank_padded(uint8_t* rec, TextField f, std::string_view s) {
  size_t n = s.size() < f.width ? s.size() : f.width;
  std::memcpy(rec + f.offset, s.data(), n);
  std::memset(rec + f.offset + n, ' ', f.width - n);
}
inline uint8_t get_byte(const uint8_t* rec, ByteField f) { return rec[f.offset]; }
inline void set_byte(uint8_t* rec, ByteField f, uint8_t v) { rec[f.offset] = v; }
inline int16_t get_i16(const uint8_t* rec, I16Field f) {
  return static_cast<int16_t>(rec[f.offset] | (rec[f.offset + 1] << 8));
}
inline void set_i16(uint8_t* rec, I16Field f, int16_t v) {
  rec[f.offset] = static_cast<uint8_t>(v & 0xFF);
  rec[f.offset + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
inline uint32_t get_u32(const uint8_t* rec, U32Field f) {
  return static_cast<uint32_t>(rec[f.offset]) | (static_cast<uint32_t>(rec[f.offset + 1]) << 8) |
         (static_cast<uint32_t>(rec[f.offset + 2]) << 16) | (static_cast<uint32_t>(rec[f.offset + 3]) << 24);
}
inline void set_u32(uint8_t* rec, U32Field f, uint32_t v) {
  for (int i = 0; i < 4; ++i) rec[f.offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline float get_f32(const uint8_t* rec, F32Field f) {
  float v; std::memcpy(&v, rec + f.offset, 4); return v;
}
inline void set_f32(uint8_t* rec, F32Field f, float v) { std::memcpy(rec + f.offset, &v, 4); }
inline double get_f64(const uint8_t* rec, F64Field f) {
  double v; std::memcpy(&v, rec + f.offset, 8); return v;
}
inline void set_f64(uint8_t* rec, F64Field f, double v) { std::memcpy(rec + f.offset, &v, 8); }
inline PackedDate get_date(const uint8_t* rec, DateField f) { return get_u32(rec, U32Field{f.offset}); }
inline void set_date(uint8_t* rec, DateField f, PackedDate d) { set_u32(rec, U32Field{f.offset}, d); }

// ---- Case header record, file "/zt1" --------------------------------------
namespace case_header {
inline constexpr uint32_t kLength = 937;
inline constexpr TextField record_type{0, 1};
inline constexpr TextField name{1, 30};
inline constexpr TextField account_number{31, 9};
inline constexpr DateField case_date{44};
inline constexpr ByteField p_marker{48};
inline constexpr DateField contract_date{57};
inline constexpr I16Field location{61};
inline constexpr TextField group{63, 16};
inline constexpr TextField director{79, 3};
inline constexpr F64Field tax1_amount{103};
inline constexpr F64Field tax2_amount{151};
inline constexpr F64Field tax1_rate{175};
inline constexpr F64Field tax2_rate{183};
inline constexpr F64Field tax2_item_limit{191};
inline constexpr F64Field tax1_exemption{199};
inline constexpr TextField service_type{303, 2};
// Key 0: name followed by account number (39 bytes from offset 1).
inline constexpr TextField key0{1, 39};
// Key 1 image: location (2), group (16), case date (4).
inline constexpr uint32_t kKey1Length = 22;
// Key 6 image: location (2), group (16), record type (1), contract date (4).
inline constexpr uint32_t kKey6Length = 23;
inline constexpr uint32_t kKey6DateOffset = 19;
}  // namespace case_header

// ---- Case detail record, file "/zt2" --------------------------------------
namespace case_detail {
inline constexpr uint32_t kLength = 4335;
inline constexpr TextField name{0, 30};
inline constexpr TextField account_number{30, 9};
inline constexpr TextField key0{0, 39};
inline constexpr TableField service_lines{39, 18, 32};
inline constexpr TableField credit_lines{615, 8, 32};
inline constexpr TableField cash_advance_lines{871, 10, 41};
inline constexpr TableField merchandise_lines{1281, 10, 42};
inline constexpr TableField note_lines{1701, 4, 75};
inline constexpr TextField d_code{3498, 1};
inline constexpr TextField comments{3812, 14};
inline constexpr TextField payor_name{3932, 30};
inline constexpr TextField payor_phone{4052, 14};
// One note line (i = 0..3) as a text field.
constexpr TextField note_line(uint32_t i) { return TextField{note_lines.entry(i), 75}; }
}  // namespace case_detail

// A line entry of any of the four tables, relative to the entry's start.
namespace line_entry {
inline constexpr I16Field gl_account{0};
inline constexpr ByteField tax_class{2};
inline constexpr F32Field amount{28};  // service, credit, cash advance
inline constexpr F32Field cost{28};    // merchandise
inline constexpr F32Field sale{32};    // merchandise
}  // namespace line_entry

// ---- Location record, file "/info" ----------------------------------------
namespace location_rec {
inline constexpr uint32_t kLength = 279;
inline constexpr TextField loc_name{0, 50};
inline constexpr uint32_t kNameUsed = 40;  // characters of the name used
inline constexpr TextField loc_address1{50, 40};
inline constexpr TextField loc_address2{90, 40};
inline constexpr F32Field tax2_item_limit{144};
inline constexpr F32Field tax1_exemption{148};
inline constexpr F32Field tax1_rate{152};
inline constexpr F32Field tax2_rate{156};
inline constexpr TextField state{171, 2};
inline constexpr I16Field credits_as_allowances{251};
inline constexpr I16Field index_key{277};  // key 0: location number - 1
}  // namespace location_rec

// ---- Workstation file "/info.NNN" (plain file) ----------------------------
namespace workstation {
inline constexpr uint32_t kLength = 680;
inline constexpr TableField printer_list{279, 5, 31};
inline constexpr I16Field enhanced_keyboard{436};
}  // namespace workstation

// A printer list entry of the workstation file, relative to the entry.
namespace printer_entry {
inline constexpr I16Field printer_no{0};
inline constexpr TextField port{2, 5};
inline constexpr TextField kinds{7, 5};
constexpr I16Field top_margin(int kind) { return I16Field{static_cast<uint32_t>(12 + 5 * kind)}; }
constexpr I16Field left_margin(int kind) { return I16Field{static_cast<uint32_t>(14 + 5 * kind)}; }
}  // namespace printer_entry

// ---- Printer definition file zt.prn (fixed records of 360 bytes) ---------
namespace printer_def {
inline constexpr uint32_t kLength = 360;
inline constexpr TextField printer_name{0, 16};
// Set-up string for kind 0..3; kind 4 is the end string.
constexpr TextField setup_string(int kind) { return TextField{static_cast<uint32_t>(20 + 68 * kind), 64}; }
inline constexpr TextField end_string = setup_string(4);
}  // namespace printer_def

// ---- A/R record, file "/ar" -----------------------------------------------
namespace ar_rec {
inline constexpr uint32_t kLength = 147;
inline constexpr TextField name{0, 30};
inline constexpr TextField account_number{30, 9};
inline constexpr DateField transaction_date{39};
inline constexpr TextField description{43, 13};
inline constexpr F32Field amount{87};
inline constexpr I16Field gl_account{91};
inline constexpr I16Field key1_lead{93};  // leading segment of key 1
inline constexpr uint32_t kKey0Length = 43;
inline constexpr uint32_t kKey1Length = 6;
}  // namespace ar_rec

// ---- A/R sort record, file "/arsort.tmp" ----------------------------------
namespace ar_sort {
inline constexpr uint32_t kLength = 165;
inline constexpr I16Field location{0};
inline constexpr TextField group{2, 16};
inline constexpr uint32_t kArOffset = 18;  // the A/R record, copied whole
// Fields of the copied A/R record, at their place in the sort record.
inline constexpr TextField name{kArOffset + ar_rec::name.offset, ar_rec::name.width};
inline constexpr TextField account_number{kArOffset + ar_rec::account_number.offset,
                                          ar_rec::account_number.width};
inline constexpr DateField transaction_date{kArOffset + ar_rec::transaction_date.offset};
inline constexpr TextField description{kArOffset + ar_rec::description.offset,
                                       ar_rec::description.width};
inline constexpr F32Field amount{kArOffset + ar_rec::amount.offset};
inline constexpr I16Field gl_account{kArOffset + ar_rec::gl_account.offset};
// Key 0: name and account number (39 bytes); key 1: location (2), group
// (16), transaction date (4).
inline constexpr TextField key0{kArOffset + ar_rec::name.offset, 39};
inline constexpr uint32_t kKey1Length = 22;
inline constexpr uint32_t kKey1DateOffset = 18;
}  // namespace ar_sort

// ---- Collection record, file "/fdsort.tmp" --------------------------------
namespace collection_rec {
inline constexpr uint32_t kLength = 114;
inline constexpr TextField director{0, 3};
inline constexpr TextField name{3, 30};
inline constexpr TextField account_number{33, 9};
inline constexpr TextField payor_name{42, 30};
inline constexpr TextField payor_phone{72, 14};
inline constexpr DateField case_date{86};
inline constexpr F64Field balance{90};
inline constexpr DateField last_payment_date{98};
inline constexpr F64Field last_payment_amount{102};
inline constexpr U32Field detail_position{110};
}  // namespace collection_rec

// ---- Directors record, file "/fd" -----------------------------------------
namespace director_rec {
inline constexpr uint32_t kLength = 298;
inline constexpr TextField initials{0, 3};
inline constexpr TextField director_name{12, 30};
}  // namespace director_rec

}  // namespace zt
