#include "collection/gather.h"

#include <cstring>
#include <vector>

#include "collection/account_transactions.h"
#include "collection/first_last.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/case_detail.h"
#include "data/layout.h"
#include "data/read_ahead.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr int kAttr = 1;
constexpr int kCaseScanKey = 9;

// Copies as many bytes as the target field is wide, so the source field must be at least that
// wide.
void copy_field(uint8_t* to, TextField to_field, const uint8_t* from, TextField from_field) {
  std::memcpy(to + to_field.offset, from + from_field.offset, to_field.width);
}

// True when the operator, having pressed a key, wants the pass to go on.
bool operator_continues() {
  if (!key_waiting()) return true;
  put_text(24, 1, "Do you want to continue? (Y/N) ", kAttr);
  if (ask_yes_no(1) != 1) return false;
  clear_line(24);
  return true;
}

// Asks for the details and accounts of the block's selected cases ahead.
void hint_block(const CollectionSelection& sel, const RecordBlock& block) {
  std::vector<const uint8_t*> headers;
  for (int i = 0; i < block.count(); ++i) {
    const uint8_t* header = block.record(i);
    if (case_selected(sel, header + case_header::director.offset, get_i16(header, case_header::location)))
      headers.push_back(header);
  }
  hint_case_details(headers);
  hint_account_transactions(headers);
}

}  // namespace

void build_collection_record(const AccountTransactions& account, uint8_t* rec) {
  const uint8_t* header = _file[kFileZt1]->rec_buf;
  FileEntry* detail_file = _file[kFileZt2];
  const uint8_t* detail = detail_file->rec_buf;

  // The buffer is reused for each account; zeroing it keeps bytes that no field below sets from
  // carrying over.
  std::memset(rec, 0, collection_rec::kLength);
  copy_field(rec, collection_rec::director, header, case_header::director);
  copy_field(rec, collection_rec::name, header, case_header::name);
  copy_field(rec, collection_rec::account_number, header, case_header::account_number);
  set_text(rec, collection_rec::payor_name,
           first_last(get_text(detail, case_detail::payor_name), case_detail::payor_name.width));
  copy_field(rec, collection_rec::payor_phone, detail, case_detail::payor_phone);
  set_date(rec, collection_rec::case_date, get_date(header, case_header::case_date));
  set_f64(rec, collection_rec::balance, account.balance);
  LastPayment payment = find_last_payment(account.table);
  set_date(rec, collection_rec::last_payment_date, payment.date);
  set_f64(rec, collection_rec::last_payment_amount, payment.amount);
  uint32_t position = 0;
  // Position 0 stands for no note. bt_getpos gives the position of the file's current record, so
  // the detail must still be current here.
  if (!is_blank(get_text(detail, case_detail::note_line(0)))) position = bt_getpos(detail_file);
  set_u32(rec, collection_rec::detail_position, position);
}

int gather_collection_records(const CollectionSelection& sel, FileEntry* sort, std::string* incomplete) {
  // The first account lost is the one the report names.
  auto lost = [incomplete](const std::string& why) {
    if (incomplete->empty()) *incomplete = why;
  };
  FileEntry* cases = _file[kFileZt1];
  uint8_t key[kKeyBufferSize];
  std::memset(key, 0, sizeof key);
  AccountTransactions account;
  int found = 0;
  // The case headers are read ahead a block at a time, so that the
  // details and accounts of a block's selected cases are asked for
  // together, while the block before is handled; each is then handled as
  // it was read.  A failed read of the headers is met only once every
  // header read before it was handled.
  ReadAhead block(cases, key, kCaseScanKey, case_header::kLength,
                  [&sel](const RecordBlock& b) { hint_block(sel, b); });
  int status = 0;
  for (;;) {
    if (!block.next()) {
      status = block.status();
      break;
    }
    if (!operator_continues()) break;
    const uint8_t* header = cases->rec_buf;
    if (!case_selected(sel, header + case_header::director.offset,
                       get_i16(header, case_header::location)))
      continue;
    if (std::string why; fetch_case_detail(&why) != 0) {
      lost(why);
      break;
    }

    if (std::string why = read_account_transactions(header, &account); !why.empty()) lost(why);
    if (account.table.empty() || round_to(account.balance, 2) == 0) continue;

    build_collection_record(account, sort->rec_buf);
    sort->rec_len = collection_rec::kLength;
    uint8_t sort_key[kKeyBufferSize];
    if (bt_insert(sort, sort_key, 0) != 0) {
      const std::string words = status_with_words(btrv_errno);
      lost(strprintf("ERROR INSERTING RECORD IN %s - %s", sort->path, words.c_str()));
      if (show_error(strprintf("Error inserting record in %s - %s", sort->path, words.c_str())) == 1) break;
      continue;
    }
    ++found;
    put_text(24, 1, strprintf("%d records found.", found), kAttr);
  }
  if (status != 0 && status != kStatusEndOfFile) {
    show_error(strprintf("Error ending scan of %s - %s", cases->path, status_with_words(status).c_str()));
    lost(strprintf("ERROR ENDING SCAN OF %s - %s", cases->path, status_with_words(status).c_str()));
  }
  account.table.clear();
  account.table.shrink_to_fit();
  return found;
}

}  // namespace zt
