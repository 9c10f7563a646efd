// Fuzz target: ztutil import's reading of CSV rows into records.  The first
// byte chooses a record layout, the rest is a CSV file whose rows give one
// value per column in the layout's order.  Any bytes give rows or a fault;
// a row that builds a record gives values back (through the export's
// conversion) that build the very same record and carry all of its bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_columns.h"
#include "tools/ztutil/csv_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& layouts = zt::record_layouts();
  const zt::RecordCodec codec(layouts[data[0] % layouts.size()]);
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  zt::ztutil::CsvInput csv([&in](char* buf, size_t n) -> ssize_t {
    const size_t k = in.size() < n ? in.size() : n;
    in.copy(buf, k);
    in.remove_prefix(k);
    return static_cast<ssize_t>(k);
  });
  std::vector<std::string> fields;
  std::string fault;
  for (int rows = 0; rows < 64; ++rows) {
    zt::ztutil::CsvInput::Result got = csv.next(&fields, &fault);
    if (got == zt::ztutil::CsvInput::kFault) {
      if (fault.empty()) std::abort();
      return 0;
    }
    if (got == zt::ztutil::CsvInput::kEnd) return 0;
    // Short rows are padded with empty cells, so that rows of any length
    // reach the conversion.
    fields.resize(codec.columns().size());
    std::vector<std::string_view> values(fields.begin(), fields.end());
    std::string record, reason;
    size_t bad = 0;
    if (!codec.from_values(values, &record, &bad, &reason)) {
      if (reason.empty() || bad >= values.size()) std::abort();
      continue;
    }
    if (record.size() != codec.layout().length) std::abort();
    std::vector<std::string> shown;
    std::string uncarried;
    codec.to_values(record, &shown, &uncarried);
    if (!uncarried.empty()) std::abort();
    std::vector<std::string_view> again(shown.begin(), shown.end());
    std::string rebuilt;
    if (!codec.from_values(again, &rebuilt, &bad, &reason) || rebuilt != record) std::abort();
  }
  return 0;
}
