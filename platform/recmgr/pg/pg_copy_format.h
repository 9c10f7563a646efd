// PostgreSQL's binary COPY format, as the server engine writes a batch of
// records and their key rows: a header, per row the field count and each
// field as its length and bytes (integers in network byte order), and a
// trailer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zt {

// The header that opens the data of one COPY ... FROM STDIN (BINARY).
std::string copy_header();
// A row's field count.
void put_field_count(std::string* out, uint16_t fields);
// A bigint field.
void put_bigint(std::string* out, int64_t v);
// A bytea or text field.
void put_bytes(std::string* out, std::string_view b);
// The trailer that closes the data.
void put_trailer(std::string* out);

}  // namespace zt
