// A record of the package as named, typed columns and back, from the field
// lists of data/layout.h: the values a spreadsheet shows (text in UTF-8,
// dates YYYY-MM-DD, amounts with two decimals, flags Y and N, printer
// control strings with escapes such as \e and \x0f) and the record bytes
// they stand for.  Nothing is ever cut: a value that does not fit its field
// is refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/layout.h"

namespace zt {

// A record layout the package defines, with the file it belongs to.
struct RecordLayout {
  const char* file;   // "zt1", "ar", ...; "info.NNN" for the workstation file, "zt.prn"
  const char* title;  // "case header"
  uint32_t length;
  const Column* columns;
  uint32_t column_count;
  bool data_file;     // a record manager file (else a plain file of fixed records)
};

// Every record layout the package defines, data files first.
const std::vector<RecordLayout>& record_layouts();

// The layout of the file named by its kind or path: the base name "zt1",
// "info.000" (any three digits: the workstation file) or "zt.prn"; nullptr
// when the package defines no layout for it.
const RecordLayout* find_record_layout(std::string_view path_or_kind);

// One CSV column: a field, or a field of one entry of a table.
struct FlatColumn {
  std::string name;     // "service_3_amount"
  ColumnType type;
  uint32_t offset;      // in the record
  uint32_t width;
  const char* meaning;
  int entry = -1;       // index into RecordCodec::entries(), -1 outside tables
};

// A table entry's byte range; an entry all of whose bytes are zero is an
// unused line and shows as empty cells.
struct EntrySpan {
  uint32_t offset, length;
  size_t first_column, column_count;
};

class RecordCodec {
 public:
  explicit RecordCodec(const RecordLayout& layout);

  const RecordLayout& layout() const { return layout_; }
  const std::vector<FlatColumn>& columns() const { return columns_; }
  const std::vector<EntrySpan>& entries() const { return entries_; }

  // The column values of a record of the layout's length.  `*uncarried`
  // is "" when the values give back exactly these bytes, else a sentence
  // naming the field or bytes they cannot carry.
  void to_values(std::string_view record, std::vector<std::string>* values, std::string* uncarried) const;

  // Builds the record from one value per column, in column order.  False
  // with the index of the refused column and the reason.
  bool from_values(const std::vector<std::string_view>& values, std::string* record, size_t* bad_column,
                   std::string* reason) const;

  // The column's index by name, or -1.
  int find(std::string_view name) const;

 private:
  RecordLayout layout_;
  std::vector<FlatColumn> columns_;
  std::vector<EntrySpan> entries_;
  // Room for to_values' check, kept from record to record (a codec is used
  // by one thread).
  mutable std::vector<std::string_view> scratch_views_;
  mutable std::string scratch_record_;
};

// A column type in words, for the manual pages and `ztutil columns`.
const char* column_type_words(ColumnType type);

// Text conversions between code page 437 and UTF-8.  The UTF-8 form of the
// bytes (a zero byte is never given).
std::string cp437_bytes_to_utf8(std::string_view bytes);
// The code page 437 bytes of UTF-8 text; false with the reason when the
// text is no UTF-8 or holds a character that code page 437 cannot hold.
bool utf8_to_cp437_bytes(std::string_view utf8, std::string* bytes, std::string* reason);

}  // namespace zt
