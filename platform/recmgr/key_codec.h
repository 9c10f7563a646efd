// Keys of a record in two forms:
//   - the stored form, the segments' bytes taken from the record one after
//     the other, which is what the caller sees in the key buffer;
//   - the ordered form, bytes whose plain unsigned comparison (memcmp, then
//     length) gives exactly the key order: integers by value, dates by year,
//     month and day, strings through the alternate collating sequence or
//     without regard to case, descending segments reversed.
// The storage engine only ever compares ordered forms.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recmgr/file_spec.h"

namespace zt {

// The stored form of `key` taken from `record` (which holds at least the
// file's record length).
std::string extract_key(const FileSpec& spec, const KeyDef& key, const uint8_t* record);
// The same into `out`, which has room for the key's segments; returns the
// number of bytes written.
size_t extract_key_into(const KeyDef& key, const uint8_t* record, uint8_t* out);

// The ordered form of a key given in its stored form (`stored` holds
// key.length bytes).
std::string encode_key(const FileSpec& spec, const KeyDef& key, const uint8_t* stored);
// The same into `*out`, whose room is kept from one call to the next.
void encode_key_into(const FileSpec& spec, const KeyDef& key, const uint8_t* stored, std::string* out);
// The ordered form of `key` taken straight from `record` (which holds at
// least the file's record length) into `*out`: what encode_key gives for
// extract_key's stored form, without the stored form in between.
void encode_record_key(const FileSpec& spec, const KeyDef& key, const uint8_t* record, std::string* out);

// True when the record stays out of the key's index: every segment flagged
// kSegNullAll holds its null value, or any segment flagged kSegNullAny does.
bool is_null_key(const KeyDef& key, const uint8_t* stored);
// The same for the key as it lies in `record`.
bool is_null_record_key(const KeyDef& key, const uint8_t* record);

}  // namespace zt
