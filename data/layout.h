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
#include <type_traits>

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

// ---- Columns ---------------------------------------------------------------
// Every field of a record that the package names is listed once, in a field
// list per record below: its name, its column type, offset, width and
// meaning.  The list declares the field constants the accessors take and,
// from the same entries, the record's column table, which the data utility
// turns into named CSV columns and its manual pages into column lists.
//
//   X(name, type, offset, width, meaning)         one field
//   T(name, entry, offset, count, stride, column, meaning)
//                                                 a table of `count` entries
//                                                 of `stride` bytes, each laid
//                                                 out by the field list of
//                                                 namespace `entry`; its
//                                                 columns are named column_1_...

// How a field is shown as a column.
enum class ColumnType : uint8_t {
  kText,       // text, zero-padded (a full field has no terminator)
  kBlankText,  // text, blank-padded (the names that keys compare)
  kControl,    // a printer control string, zero-terminated, written with escapes
  kByte,       // unsigned 8-bit number
  kFlag8,      // 8-bit flag: N (0) or Y (1)
  kInt16,      // signed 16-bit number
  kFlag16,     // 16-bit flag: N (0) or Y (1)
  kNumber16,   // a number counted from 1, stored less one (signed 16-bit)
  kAmount32,   // money in a float: a decimal with two places
  kRate32,     // a float with as many places as it needs (percent rates)
  kAmount64,   // money in a double
  kRate64,     // a double with as many places as it needs
  kDate,       // packed date: YYYY-MM-DD, empty for no date
  kTable,      // a table of entries (width is the entry count)
};

struct Column {
  const char* name;
  ColumnType type;
  uint32_t offset;
  uint32_t width;  // bytes; for a table, the number of entries
  const char* meaning;
  // A table's entries: `stride` bytes each, laid out by `entry`.
  uint32_t stride = 0;
  const Column* entry = nullptr;
  uint32_t entry_columns = 0;
};

// The accessor type of each column type.
namespace field_type {
using Text = TextField;
using BlankText = TextField;
using Control = TextField;
using Byte = ByteField;
using Flag8 = ByteField;
using Int16 = I16Field;
using Flag16 = I16Field;
using Number16 = I16Field;
using Amount32 = F32Field;
using Rate32 = F32Field;
using Amount64 = F64Field;
using Rate64 = F64Field;
using Date = DateField;
}  // namespace field_type

template <class F>
constexpr F make_field(uint32_t offset, uint32_t width) {
  if constexpr (std::is_same_v<F, TextField>) {
    return F{offset, width};
  } else {
    return F{offset};
  }
}
template <class F>
constexpr uint32_t fixed_width() {
  if constexpr (std::is_same_v<F, ByteField>) return 1;
  if constexpr (std::is_same_v<F, I16Field>) return 2;
  if constexpr (std::is_same_v<F, F32Field> || std::is_same_v<F, DateField> || std::is_same_v<F, U32Field>) return 4;
  if constexpr (std::is_same_v<F, F64Field>) return 8;
  return 0;
}

#define ZT_DECLARE_FIELD(name, type, offset, width, meaning)                                      \
  inline constexpr field_type::type name = make_field<field_type::type>(offset, width);            \
  static_assert(fixed_width<field_type::type>() == 0 || fixed_width<field_type::type>() == (width), \
                #name ": width does not match its type");
#define ZT_DECLARE_TABLE(name, entry, offset, count, stride, column, meaning) \
  inline constexpr TableField name{offset, count, stride};
#define ZT_FIELD_COLUMN(name, type, offset, width, meaning) Column{#name, ColumnType::k##type, offset, width, meaning},
#define ZT_TABLE_COLUMN(name, entry, offset, count, stride, column, meaning)                                \
  Column{#column, ColumnType::kTable, offset, count, meaning, stride, entry::kColumns,                     \
         static_cast<uint32_t>(sizeof entry::kColumns / sizeof entry::kColumns[0])},
#define ZT_NO_TABLE(...)
#define ZT_RECORD_FIELDS(LIST)                    \
  LIST(ZT_DECLARE_FIELD, ZT_DECLARE_TABLE)        \
  inline constexpr Column kColumns[] = {LIST(ZT_FIELD_COLUMN, ZT_TABLE_COLUMN)};

// ---- Case header record, file "/zt1" --------------------------------------
#define ZT_CASE_HEADER_FIELDS(X, T)                                                                           \
  X(record_type, Text, 0, 1, "kind of case: P a preneed contract; the at-need reports list R, S, A, B and T") \
  X(name, BlankText, 1, 30, "name of the case (family account name or contract holder); key 0 with account_number") \
  X(account_number, Text, 31, 9, "account number of the case, printed under \"Acct #\"")                        \
  X(case_date, Date, 44, 4, "date by which the at-need and collection reports select the case")                 \
  X(p_marker, Flag8, 48, 1, "Y: the S column of vestrasales shows P")                                           \
  X(contract_date, Date, 57, 4, "date by which the preneed reports select the contract; empty: not a contract") \
  X(location, Int16, 61, 2, "location number, from 1")                                                          \
  X(group, Text, 63, 16, "sales group within the location; the reports subtotal by it")                         \
  X(director, Text, 79, 3, "initials of the arranging funeral director (the directors file)")                   \
  X(tax1_amount, Amount64, 103, 8, "first sales tax amount of the case")                                        \
  X(tax2_amount, Amount64, 151, 8, "second sales tax amount of the case")                                       \
  X(tax1_rate, Rate64, 175, 8, "the contract's own tax 1 rate, percent")                                        \
  X(tax2_rate, Rate64, 183, 8, "the contract's own tax 2 rate, percent")                                        \
  X(tax2_item_limit, Amount64, 191, 8, "the contract's own tax 2 limit per article")                            \
  X(tax1_exemption, Amount64, 199, 8, "the contract's own tax 1 exemption")                                     \
  X(service_type, Text, 303, 2, "two-letter service type, printed under \"Tp\"; TW: no computed taxes")

namespace case_header {
inline constexpr uint32_t kLength = 937;
ZT_RECORD_FIELDS(ZT_CASE_HEADER_FIELDS)
// Key 0: name followed by account number (39 bytes from offset 1).
inline constexpr TextField key0{1, 39};
// Key 1 image: location (2), group (16), case date (4).
inline constexpr uint32_t kKey1Length = 22;
// Key 6 image: location (2), group (16), record type (1), contract date (4).
inline constexpr uint32_t kKey6Length = 23;
inline constexpr uint32_t kKey6DateOffset = 19;
}  // namespace case_header

// A line entry of any of the four tables of the case detail, relative to
// the entry's start: service, credit and cash advance lines carry an
// amount, merchandise lines a cost and a sale.
#define ZT_LINE_FIELDS(X, T)                                                \
  X(gl_account, Int16, 0, 2, "general-ledger account of the line") \
  X(tax_class, Byte, 2, 1, "tax class: 16, 17 and 127 steer the sales tax bases")
#define ZT_AMOUNT_LINE_FIELDS(X, T) ZT_LINE_FIELDS(X, T) X(amount, Amount32, 28, 4, "the line's amount")
#define ZT_MERCHANDISE_LINE_FIELDS(X, T) \
  ZT_LINE_FIELDS(X, T)                   \
  X(cost, Amount32, 28, 4, "the article's cost") X(sale, Amount32, 32, 4, "the article's sale price")
namespace amount_line {
ZT_RECORD_FIELDS(ZT_AMOUNT_LINE_FIELDS)
}  // namespace amount_line
namespace merchandise_line {
ZT_RECORD_FIELDS(ZT_MERCHANDISE_LINE_FIELDS)
}  // namespace merchandise_line
namespace note_line_entry {
#define ZT_NOTE_LINE_FIELDS(X, T) X(text, Text, 0, 75, "note line")
ZT_RECORD_FIELDS(ZT_NOTE_LINE_FIELDS)
}  // namespace note_line_entry
namespace line_entry {
using amount_line::gl_account;
using amount_line::tax_class;
using amount_line::amount;  // service, credit, cash advance
using merchandise_line::cost;
using merchandise_line::sale;
}  // namespace line_entry

// ---- Case detail record, file "/zt2" --------------------------------------
#define ZT_CASE_DETAIL_FIELDS(X, T)                                                                     \
  X(name, BlankText, 0, 30, "equal to the case header's name")                                          \
  X(account_number, Text, 30, 9, "equal to the case header's account_number")                           \
  T(service_lines, amount_line, 39, 18, 32, service, "service lines")                                   \
  T(credit_lines, amount_line, 615, 8, 32, credit, "credits, payments, allowances and discounts")       \
  T(cash_advance_lines, amount_line, 871, 10, 41, cash_advance, "cash advances")                        \
  T(merchandise_lines, merchandise_line, 1281, 10, 42, merchandise, "merchandise")                      \
  T(note_lines, note_line_entry, 1701, 4, 75, note, "note lines, shown by the collection report")       \
  X(d_code, Text, 3498, 1, "selects the text of the D column of vestrasales")                           \
  X(comments, Text, 3812, 14, "comment text, printed under \"description\" and \"Comments\"")           \
  X(payor_name, Text, 3932, 30, "the payor's name, last name first: last name, comma, blank, first name") \
  X(payor_phone, Text, 4052, 14, "the payor's telephone number")

namespace case_detail {
inline constexpr uint32_t kLength = 4335;
ZT_RECORD_FIELDS(ZT_CASE_DETAIL_FIELDS)
inline constexpr TextField key0{0, 39};
// One note line (i = 0..3) as a text field.
constexpr TextField note_line(uint32_t i) { return TextField{note_lines.entry(i), note_line_entry::text.width}; }
}  // namespace case_detail

// ---- Location record, file "/info" ----------------------------------------
#define ZT_LOCATION_FIELDS(X, T)                                                                                 \
  X(location, Number16, 277, 2, "location number, from 1 (key 0; stored less one)")                            \
  X(loc_name, Text, 0, 50, "location name, 40 characters used; location 1's name heads every page as the firm's") \
  X(loc_address1, Text, 50, 40, "first address line")                                                            \
  X(loc_address2, Text, 90, 40, "second address line")                                                           \
  X(state, Text, 171, 2, "two-letter state code; it chooses the sales tax rules")                                \
  X(tax1_rate, Rate32, 152, 4, "sales tax 1 rate, percent")                                                      \
  X(tax2_rate, Rate32, 156, 4, "sales tax 2 rate, percent")                                                      \
  X(tax1_exemption, Amount32, 148, 4, "sales tax 1 exemption")                                                   \
  X(tax2_item_limit, Amount32, 144, 4, "sales tax 2 limit per article")                                          \
  X(credits_as_allowances, Flag16, 251, 2, "Y: every credit line counts as an allowance")

namespace location_rec {
inline constexpr uint32_t kLength = 279;
ZT_RECORD_FIELDS(ZT_LOCATION_FIELDS)
inline constexpr uint32_t kNameUsed = 40;  // characters of the name used
inline constexpr I16Field index_key = location;  // key 0: location number - 1
}  // namespace location_rec

// ---- Workstation file "/info.NNN" (plain file) ----------------------------
// A printer list entry of the workstation file, relative to the entry; the
// margins of the kinds D, F, R and E lie 5 bytes apart.
#define ZT_PRINTER_ENTRY_FIELDS(X, T)                                                   \
  X(printer_no, Int16, 0, 2, "the printer's record number in zt.prn, from 0")            \
  X(port, Text, 2, 5, "port: LPT1:, LPT2: or LPT3:")                                     \
  X(kinds, Text, 7, 5, "the kinds of output it is the default for: letters of DFRE")     \
  X(top_margin_d, Int16, 12, 2, "top margin of kind D") X(left_margin_d, Int16, 14, 2, "left margin of kind D") \
  X(top_margin_f, Int16, 17, 2, "top margin of kind F") X(left_margin_f, Int16, 19, 2, "left margin of kind F") \
  X(top_margin_r, Int16, 22, 2, "top margin of reports") X(left_margin_r, Int16, 24, 2, "left margin of reports") \
  X(top_margin_e, Int16, 27, 2, "top margin of kind E") X(left_margin_e, Int16, 29, 2, "left margin of kind E")
namespace printer_entry {
ZT_RECORD_FIELDS(ZT_PRINTER_ENTRY_FIELDS)
constexpr I16Field top_margin(int kind) { return I16Field{top_margin_d.offset + 5 * static_cast<uint32_t>(kind)}; }
constexpr I16Field left_margin(int kind) { return I16Field{left_margin_d.offset + 5 * static_cast<uint32_t>(kind)}; }
static_assert(top_margin(3).offset == top_margin_e.offset && left_margin(2).offset == left_margin_r.offset);
}  // namespace printer_entry

#define ZT_WORKSTATION_FIELDS(X, T)                                                          \
  T(printer_list, printer_entry, 279, 5, 31, printer, "the workstation's printers")          \
  X(enhanced_keyboard, Flag16, 436, 2, "Y: keys are read as from an enhanced keyboard")
namespace workstation {
inline constexpr uint32_t kLength = 680;
ZT_RECORD_FIELDS(ZT_WORKSTATION_FIELDS)
}  // namespace workstation

// ---- Printer definition file zt.prn (fixed records of 360 bytes) ---------
// The set-up strings of the kinds D, F, R and E lie 68 bytes apart.
#define ZT_PRINTER_DEF_FIELDS(X, T)                                                 \
  X(printer_name, Text, 0, 16, "the printer's name, shown in the printer list")     \
  X(setup_d, Control, 20, 64, "set-up string sent before output of kind D")         \
  X(setup_f, Control, 88, 64, "set-up string sent before output of kind F")         \
  X(setup_r, Control, 156, 64, "set-up string sent before a report")                \
  X(setup_e, Control, 224, 64, "set-up string sent before output of kind E")        \
  X(end_string, Control, 292, 64, "string sent after a report")
namespace printer_def {
inline constexpr uint32_t kLength = 360;
ZT_RECORD_FIELDS(ZT_PRINTER_DEF_FIELDS)
// Set-up string for kind 0..3; kind 4 is the end string.
constexpr TextField setup_string(int kind) {
  return TextField{setup_d.offset + 68 * static_cast<uint32_t>(kind), setup_d.width};
}
static_assert(setup_string(3).offset == setup_e.offset && setup_string(4).offset == end_string.offset);
}  // namespace printer_def

// ---- A/R record, file "/ar" -----------------------------------------------
#define ZT_AR_FIELDS(X, T)                                                                             \
  X(name, BlankText, 0, 30, "name of the case the transaction belongs to")                             \
  X(account_number, Text, 30, 9, "account number of the case")                                         \
  X(transaction_date, Date, 39, 4, "date of the transaction")                                          \
  X(description, Text, 43, 13, "description")                                                          \
  X(amount, Amount32, 87, 4, "amount of the transaction")                 \
  X(gl_account, Int16, 91, 2, "general-ledger account")                                                \
  X(key1_lead, Int16, 93, 2, "leading part of key 1; 0 for the transactions the reports scan")

namespace ar_rec {
inline constexpr uint32_t kLength = 147;
ZT_RECORD_FIELDS(ZT_AR_FIELDS)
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
#define ZT_DIRECTOR_FIELDS(X, T)                                                         \
  X(initials, Text, 0, 3, "the director's initials, as the case headers name them (key 0)") \
  X(director_name, Text, 12, 30, "the director's name, heading the collection report's page")

namespace director_rec {
inline constexpr uint32_t kLength = 298;
ZT_RECORD_FIELDS(ZT_DIRECTOR_FIELDS)
}  // namespace director_rec

}  // namespace zt
