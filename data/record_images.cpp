/*
 * Turns plain descriptions into fixed-length record images. Each record builder starts from a
 * zero-filled string of the layout's length and writes the fields at their layout offsets, so
 * whatever is not written stays zero. Line tables go through put_table and put_line, while
 * set_workstation_entry changes one slot of an image the caller owns. No file is touched and no
 * error is reported: surplus table lines are dropped and integers are narrowed to the stored
 * width.
 */
#include "data/record_images.h"

namespace zt {

namespace {

// The pointer holds only until the string is resized, so the callers fix the size first.
uint8_t* bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

// `entry` is the byte offset of the line within the record, and the line_entry fields count from
// there. The flag decides which amounts of the description are used; the others are ignored.
void put_line(uint8_t* rec, uint32_t entry, const LineSpec& l, bool merchandise) {
  uint8_t* e = rec + entry;
  set_i16(e, line_entry::gl_account, static_cast<int16_t>(l.gl_account));
  set_byte(e, line_entry::tax_class, static_cast<uint8_t>(l.tax_class));
  if (merchandise) {
    set_f32(e, line_entry::cost, l.cost);
    set_f32(e, line_entry::sale, l.sale);
  } else {
    set_f32(e, line_entry::amount, l.amount);
  }
}

void put_table(uint8_t* rec, TableField t, const std::vector<LineSpec>& lines, bool merchandise) {
  // Stops at the shorter of table and list: with 3 lines the entries from index 3 on stay zero,
  // and lines beyond t.count are left out.
  for (uint32_t i = 0; i < t.count && i < lines.size(); ++i) put_line(rec, t.entry(i), lines[i], merchandise);
}

}  // namespace

std::string case_header_record(const CaseSpec& c) {
  namespace h = case_header;
  std::string r(h::kLength, '\0');
  uint8_t* p = bytes(r);
  p[h::record_type.offset] = static_cast<uint8_t>(c.record_type);
  // Names are blank padded in the case files and the A/R file alike, so
  // that an A/R record's name and number find their case byte for byte.
  set_text_blank_padded(p, h::name, c.name);
  set_text(p, h::account_number, c.account);
  set_date(p, h::case_date, c.case_date);
  set_byte(p, h::p_marker, c.p_marker ? 1 : 0);
  // A date left at 0 equals the null value of key 6, so such a case is not found through that key.
  set_date(p, h::contract_date, c.contract_date);
  set_i16(p, h::location, static_cast<int16_t>(c.location));
  set_text(p, h::group, c.group);
  set_text(p, h::director, c.director);
  set_f64(p, h::tax1_amount, c.tax1_amount);
  set_f64(p, h::tax2_amount, c.tax2_amount);
  set_f64(p, h::tax1_rate, c.tax1_rate);
  set_f64(p, h::tax2_rate, c.tax2_rate);
  set_f64(p, h::tax2_item_limit, c.tax2_item_limit);
  set_f64(p, h::tax1_exemption, c.tax1_exemption);
  set_text(p, h::service_type, c.service_type);
  return r;
}

// Does not look at with_detail; whether a case gets a detail record is up to the caller.
std::string case_detail_record(const CaseSpec& c) {
  namespace d = case_detail;
  std::string r(d::kLength, '\0');
  uint8_t* p = bytes(r);
  set_text_blank_padded(p, d::name, c.name);
  set_text(p, d::account_number, c.account);
  put_table(p, d::service_lines, c.services, false);
  put_table(p, d::credit_lines, c.credits, false);
  put_table(p, d::cash_advance_lines, c.cash_advances, false);
  put_table(p, d::merchandise_lines, c.merchandise, true);
  for (uint32_t i = 0; i < d::note_lines.count && i < c.notes.size(); ++i) set_text(p, d::note_line(i), c.notes[i]);
  set_text(p, d::d_code, c.d_code);
  set_text(p, d::comments, c.comments);
  set_text(p, d::payor_name, c.payor_name);
  set_text(p, d::payor_phone, c.payor_phone);
  return r;
}

std::string ar_record(const ArSpec& a) {
  std::string r(ar_rec::kLength, '\0');
  uint8_t* p = bytes(r);
  set_text_blank_padded(p, ar_rec::name, a.name);
  set_text(p, ar_rec::account_number, a.account);
  set_date(p, ar_rec::transaction_date, a.date);
  set_text(p, ar_rec::description, a.description);
  set_f32(p, ar_rec::amount, a.amount);
  set_i16(p, ar_rec::gl_account, static_cast<int16_t>(a.gl_account));
  // Sorts ahead of the date in key 1: a 1995 record with lead 1 comes after a 2026 record with
  // lead 0.
  set_i16(p, ar_rec::key1_lead, static_cast<int16_t>(a.key1_lead));
  return r;
}

std::string location_record(const LocationSpec& l) {
  namespace L = location_rec;
  std::string r(L::kLength, '\0');
  uint8_t* p = bytes(r);
  set_text(p, L::loc_name, l.name);
  set_text(p, L::loc_address1, l.address1);
  set_text(p, L::loc_address2, l.address2);
  set_f32(p, L::tax2_item_limit, l.tax2_item_limit);
  set_f32(p, L::tax1_exemption, l.tax1_exemption);
  set_f32(p, L::tax1_rate, l.tax1_rate);
  set_f32(p, L::tax2_rate, l.tax2_rate);
  set_text(p, L::state, l.state);
  set_i16(p, L::credits_as_allowances, l.credits_as_allowances ? 1 : 0);
  // Location 1 is stored as 0. The case header keeps the number itself, so a lookup from a case
  // has to subtract one.
  set_i16(p, L::index_key, static_cast<int16_t>(l.number - 1));
  return r;
}

std::string director_record(const DirectorSpec& d) {
  std::string r(director_rec::kLength, '\0');
  uint8_t* p = bytes(r);
  set_text(p, director_rec::initials, d.initials);
  set_text(p, director_rec::director_name, d.name);
  return r;
}

std::string printer_def_record(const PrinterDefSpec& pd) {
  std::string r(printer_def::kLength, '\0');
  uint8_t* p = bytes(r);
  set_text(p, printer_def::printer_name, pd.name);
  // The set-up strings are NUL-terminated: at most 63 characters are kept.
  for (int k = 0; k < 4; ++k) {
    TextField f = printer_def::setup_string(k);
    // Stopping one short of the width leaves the field's last byte at the zero it was filled with,
    // which is the terminator.
    set_text(p, f, pd.setup[k].substr(0, f.width - 1));
  }
  set_text(p, printer_def::end_string, pd.end.substr(0, printer_def::end_string.width - 1));
  return r;
}

void set_workstation_entry(std::string* ws, int slot, const PrinterEntrySpec& e) {
  // Tested while still signed: cast to unsigned first, -1 would become a huge slot number. A slot
  // outside the list leaves the image unchanged.
  if (slot < 0 || slot >= static_cast<int>(workstation::printer_list.count)) return;
  // Only grows the image, so an empty string may be passed and other slots keep their contents. It
  // comes before bytes() because resizing can move the data.
  if (ws->size() < workstation::kLength) ws->resize(workstation::kLength, '\0');
  uint8_t* p = bytes(*ws) + workstation::printer_list.entry(static_cast<uint32_t>(slot));
  set_i16(p, printer_entry::printer_no, static_cast<int16_t>(e.printer_no));
  set_text(p, printer_entry::port, e.port);
  set_text(p, printer_entry::kinds, e.kinds);
  for (int k = 0; k < 4; ++k) {
    set_i16(p, printer_entry::top_margin(k), static_cast<int16_t>(e.top_margin[k]));
    set_i16(p, printer_entry::left_margin(k), static_cast<int16_t>(e.left_margin[k]));
  }
}

}  // namespace zt
