// Fuzz target: CSV rows made of any record bytes.  The bytes, cut into
// fields at each 0x1F, are taken as code page 437 text fields; the record
// they make must read back through a strict RFC 4180 reader, field for
// field, as valid UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "print/csv_fields.h"
#include "tests/support/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x1F) fields.emplace_back();
    else fields.back() += static_cast<char>(data[i]);
  }
  std::vector<std::string> texts;
  for (const std::string& f : fields) texts.push_back(zt::csv_text(f));
  const std::vector<std::string> header(texts.size(), "h");
  zt::test::CsvTable table;
  std::string error;
  if (!zt::test::read_csv_strict(zt::csv_record(header) + zt::csv_record(texts), &table, &error)) __builtin_trap();
  if (table.rows.size() != 1 || table.rows[0] != texts) __builtin_trap();
  return 0;
}
