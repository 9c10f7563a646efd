/*
 * Turns the key fields of a record into bytes that compare in key order, and tells which records a
 * key leaves out. The two ways in, from a stored key or straight from a record, run the same
 * encode_segment on each segment and differ only in where they find its bytes; the null test is
 * shared in the same way through a callable. A segment keeps its length in both forms, so offsets
 * within a key are running sums of segment lengths.
 */
#include "platform/recmgr/key_codec.h"

#include <cstring>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

enum class SegmentKind { kString, kZString, kSigned, kUnsigned, kDate };

SegmentKind kind_of(const SpecSegment& seg) {
  if (seg.flags & kSegExtendedType) {
    switch (seg.type) {
      case kTypeInteger: return SegmentKind::kSigned;
      // The date form rearranges exactly four bytes, so a date segment of another length is
      // ordered as an unsigned little-endian number.
      case kTypeDate: return seg.length == 4 ? SegmentKind::kDate : SegmentKind::kUnsigned;
      case kTypeZString: return SegmentKind::kZString;
      case kTypeUnsignedBinary: return SegmentKind::kUnsigned;
      default: return SegmentKind::kString;
    }
  }
  // Without the extended type flag `type` is not looked at; the binary flag alone decides.
  return (seg.flags & kSegBinary) ? SegmentKind::kUnsigned : SegmentKind::kString;
}

uint8_t fold_case(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Writes the ordered form of one segment to `out`: always seg.length
// bytes, so that the segments of a key never run into one another.
void encode_segment(const FileSpec& spec, const SpecSegment& seg, const uint8_t* in, uint8_t* out) {
  const size_t n = seg.length;
  switch (kind_of(seg)) {
    case SegmentKind::kSigned:  // little-endian two's complement: reverse, flip the sign bit
      for (size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
      // Flipping the sign bit puts negative values below positive ones: in two bytes, -1 (FF FF)
      // becomes 7F FF and 1 (01 00) becomes 80 01. A segment of length 0 has no byte to flip.
      if (n != 0) out[0] ^= 0x80;
      break;
    case SegmentKind::kUnsigned:
      for (size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
      break;
    case SegmentKind::kDate:  // day, month, year (u16 LE) -> year BE, month, day
      // 15 March 2024 lies in the record as 0F 03 E8 07 and becomes 07 E8 03 0F.
      out[0] = in[3];
      out[1] = in[2];
      out[2] = in[1];
      out[3] = in[0];
      break;
    case SegmentKind::kZString:
    case SegmentKind::kString: {
      bool zstring = kind_of(seg) == SegmentKind::kZString;
      // When a segment asks for both, the collating table wins over case folding. In a file
      // without a table the flag has no effect, and folding still applies if it is set.
      bool alt = (seg.flags & kSegAltCollate) && spec.has_alt_sequence;
      bool fold = (seg.flags & kSegCaseInsensitive) != 0;
      if (!zstring && !alt && !fold) {  // the bytes as they stand
        std::memcpy(out, in, n);
        break;
      }
      bool ended = false;
      for (size_t i = 0; i < n; ++i) {
        uint8_t c = in[i];
        // What follows the terminator is written as zeros, so that leftover bytes behind the end
        // of a string cannot make two equal strings differ as keys.
        if (zstring && c == 0) ended = true;
        if (ended) c = 0;
        else if (alt) c = spec.alt_table[c];
        else if (fold) c = fold_case(c);
        out[i] = c;
      }
      break;
    }
  }
  // Complementing each byte turns the order round: 01 and 02 become FE and FD. This relies on the
  // fixed length, as a shorter key would still sort before a longer one that begins with it.
  if (seg.flags & kSegDescending) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  }
}

}  // namespace

size_t extract_key_into(const KeyDef& key, const uint8_t* record, uint8_t* out) {
  size_t n = 0;
  for (const SpecSegment& seg : key.segments) {
    // Positions count from 1, so position 1 is the record's first byte.
    std::memcpy(out + n, record + seg.position - 1, seg.length);
    n += seg.length;
  }
  return n;
}

std::string extract_key(const FileSpec&, const KeyDef& key, const uint8_t* record) {
  size_t total = 0;
  for (const SpecSegment& seg : key.segments) total += seg.length;
  std::string out(total, '\0');
  extract_key_into(key, record, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

std::string encode_key(const FileSpec& spec, const KeyDef& key, const uint8_t* stored) {
  std::string out;
  encode_key_into(spec, key, stored, &out);
  return out;
}

void encode_key_into(const FileSpec& spec, const KeyDef& key, const uint8_t* stored, std::string* out) {
  // key.length must be the sum of the segment lengths, as make_key sets it: the loop writes that
  // many bytes and does not check the room.
  out->resize(key.length);
  uint8_t* to = reinterpret_cast<uint8_t*>(out->data());
  for (const SpecSegment& seg : key.segments) {
    encode_segment(spec, seg, stored, to);
    stored += seg.length;
    to += seg.length;
  }
}

void encode_record_key(const FileSpec& spec, const KeyDef& key, const uint8_t* record, std::string* out) {
  out->resize(key.length);
  uint8_t* to = reinterpret_cast<uint8_t*>(out->data());
  for (const SpecSegment& seg : key.segments) {
    encode_segment(spec, seg, record + seg.position - 1, to);
    to += seg.length;
  }
}

namespace {

// Whether the key is a null key, its segments' bytes found by `bytes_of`
// (segment index, segment start offset within the stored key).
template <typename BytesOf>
bool null_key(const KeyDef& key, BytesOf bytes_of) {
  if (!key.null_all && !key.null_any) return false;
  // Starts true and is cleared only by a flagged segment that holds a value. The test of
  // key.null_all at the end keeps a key with no such segment from passing as null.
  bool all_null = true;
  bool any_null = false;
  size_t at = 0;
  for (const SpecSegment& seg : key.segments) {
    const uint8_t* bytes = bytes_of(seg, at);
    at += seg.length;
    // A segment is null when every byte equals its null value: with 0x20, four spaces are null,
    // three spaces and an "A" are not.
    bool is_null = true;
    for (size_t i = 0; i < seg.length; ++i) {
      if (bytes[i] != seg.null_value) {
        is_null = false;
        break;
      }
    }
    if ((seg.flags & kSegNullAll) && !is_null) all_null = false;
    if ((seg.flags & kSegNullAny) && is_null) any_null = true;
  }
  return (key.null_all && all_null) || (key.null_any && any_null);
}

}  // namespace

bool is_null_key(const KeyDef& key, const uint8_t* stored) {
  return null_key(key, [stored](const SpecSegment&, size_t at) { return stored + at; });
}

bool is_null_record_key(const KeyDef& key, const uint8_t* record) {
  return null_key(key, [record](const SpecSegment& seg, size_t) { return record + seg.position - 1; });
}

}  // namespace zt
