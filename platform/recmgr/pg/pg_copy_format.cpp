/*
 * Builds the bytes of a binary COPY by appending to a string. The caller keeps the order: the
 * header, then for each row its field count and exactly that many fields, then the trailer.
 */
#include "platform/recmgr/pg/pg_copy_format.h"

namespace zt {

namespace {

// High byte first, whatever the machine's own order: 0x0102 goes out as 01 02.
void put_u16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}
void put_u32(std::string* out, uint32_t v) {
  put_u16(out, static_cast<uint16_t>(v >> 16));
  put_u16(out, static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace

std::string copy_header() {
  static const char kSignature[] = "PGCOPY\n\377\r\n";
  std::string out(kSignature, sizeof kSignature);  // with its closing NUL, as the format has it
  put_u32(&out, 0);  // flags
  put_u32(&out, 0);  // header extension length
  return out;
}

void put_field_count(std::string* out, uint16_t fields) { put_u16(out, fields); }

void put_bigint(std::string* out, int64_t v) {
  put_u32(out, 8);
  put_u32(out, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  put_u32(out, static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
}

void put_bytes(std::string* out, std::string_view b) {
  put_u32(out, static_cast<uint32_t>(b.size()));
  out->append(b);
}

// Stands where the next row's field count would, with the value -1.
void put_trailer(std::string* out) { put_u16(out, 0xFFFF); }

}  // namespace zt
