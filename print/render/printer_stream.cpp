/*
 * Turns a printer's byte stream into positioned characters and hands each page to the sink as it
 * ends. feed runs every byte through a state machine, so a sequence cut between two calls resumes
 * where it stopped. Printable bytes go to put, escape sequences to the ESC/P or PCL functions, and
 * both languages change one shared set of print settings. The head is kept twice, as a column for
 * text and in inches for drawing, and the two must move together. The first telling sequence fixes
 * the language for the rest of the stream. Call finish after the last feed, or the last page stays
 * behind.
 */
#include "print/render/printer_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/terminal/cp437.h"

namespace zt {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr double kEpsilon = 1e-6;
// The longest form a stream may set, in inches.
constexpr double kMaxFormLength = 24;
// Largest magnitude of a PCL parameter value that is read as given.
constexpr double kMaxPclValue = 1e6;
// Anything bigger is a damaged count; the data is skipped up to this.
constexpr long kMaxDataBlock = 1L << 30;

// The argument may be the byte 1 or the digit '1'. A value that is neither on nor off leaves the
// setting as it was.
bool is_on(uint8_t n) { return n == 1 || n == '1'; }
bool is_off(uint8_t n) { return n == 0 || n == '0'; }

// Arguments an ESC/P command takes after its letter (data blocks and
// NUL-ended lists are handled apart).
int escp_arg_count(uint8_t cmd) {
  // These counts keep the reader in step: with one too few, an argument byte is read as text, and
  // with one too many, a printed character is swallowed. A count must also fit the four bytes of
  // args_.
  switch (cmd) {
    case '3': case 'A': case 'J': case 'N': case '-': case 'W': case 'w': case '!': case 'x':
    case 'k': case 'l': case 'Q': case 'p': case 'S': case 'U': case 'R': case 't': case 'q':
    case 'r': case 'a': case 'C': case '%': case 'I': case 'i': case 'j': case 'm': case 's':
    case '+': case '/': case 'h': case 'b':
      return 1;
    case '$': case '\\': case 'e': case 'f': case 'c': case 'K': case 'L': case 'Y': case 'Z':
      return 2;
    case '*': case '^': case ':': case 'X': case '&': case '(':
      return 3;
    default:
      return 0;
  }
}

// Commands that only ESC/P has: seeing one settles the stream's language.
bool escp_only(uint8_t cmd) {
  // These six letters leave the language open. The PCL lead characters do not get here undecided,
  // because esc_byte sends them to kAmbiguous first.
  return cmd != 'E' && cmd != '9' && cmd != '=' && cmd != 'Y' && cmd != 'Z' && cmd != 'z';
}

}  // namespace

PrinterStream::PrinterStream(PageSink& sink) : sink_(sink) { reset_printer(); }

// Leaves language_, line_no_ and y_ alone, so ESC @ in the middle of a page goes on at the same
// height. carriage_return comes last because it works out x_ from the margin and pitch just reset.
void PrinterStream::reset_printer() {
  base_cpi_ = 10;
  condensed_ = false;
  double_width_ = false;
  line_double_width_ = false;
  bold_ = false;
  underline_ = false;
  spacing_ = 1.0 / 6;
  form_length_ = 11;
  left_margin_ = 0;
  landscape_ = false;
  cr_adds_lf_ = false;
  lf_adds_cr_ = false;
  carriage_return();
}

double PrinterStream::pitch() const {
  double cpi = base_cpi_;
  if (language_ != Language::kPcl && condensed_) {
    // Condensed print: 10 cpi becomes 17.14, 12 becomes 20; not at 15.
    if (base_cpi_ < 11) {
      cpi = 120.0 / 7;
    } else if (base_cpi_ < 13) {
      cpi = 20;
    }
  }
  // Halved after condensing, so the two combine: 17.14 cpi becomes 8.57. Both double width flags
  // together still halve only once.
  if (double_width_ || line_double_width_) cpi /= 2;
  return cpi;
}

// Adds empty lines up to the current one. put calls this only for a character inside the carriage
// that is not a blank, so blank lines at the end of a page get no entry. Position and height are
// taken while the line is empty; a spacing change after its first character no longer alters it.
PrintedLine& PrinterStream::line() {
  if (page_.lines.size() <= static_cast<size_t>(line_no_)) page_.lines.resize(static_cast<size_t>(line_no_) + 1);
  PrintedLine& l = page_.lines[static_cast<size_t>(line_no_)];
  if (l.empty()) {
    l.y = y_;
    l.height = spacing_;
  }
  return l;
}

void PrinterStream::put(char32_t ch) {
  double width = 1.0 / pitch();
  if (column_ < kMaxColumns && ch != U' ') {
    PrintedLine& l = line();
    if (l.cells.size() <= static_cast<size_t>(column_)) l.cells.resize(static_cast<size_t>(column_) + 1);
    PrintedChar& c = l.cells[static_cast<size_t>(column_)];
    // A ch of 0 marks an unused cell. On a used one, an underscore before or after a character
    // becomes its underline, and the same character again becomes bold. Anything else replaces the
    // old character but keeps its underline, so "_", BS, "C" gives an underlined C.
    if (c.ch == 0) {
      c = PrintedChar{ch, bold_, underline_, x_, width};
    } else if (ch == U'_') {
      c.underline = true;
    } else if (c.ch == U'_') {
      c.ch = ch;
      c.underline = true;
      c.bold = c.bold || bold_;
    } else if (c.ch == ch) {
      c.bold = true;  // struck twice
    } else {
      c = PrintedChar{ch, bold_, underline_ || c.underline, x_, width};
    }
  }
  // The head moves on even for a blank or a dropped character, so that whatever follows keeps its
  // place.
  ++column_;
  x_ += width;
}

void PrinterStream::carriage_return() {
  column_ = left_margin_;
  x_ = left_margin_ / pitch();
}

// Leaves column_ and x_ alone: after "ab" a bare LF goes straight down and the next character
// prints in column 2.
void PrinterStream::line_feed() {
  line_double_width_ = false;
  ++line_no_;
  y_ += spacing_;
  // Asks whether the whole next line fits, not just its top: at 1/6 inch the 66th feed brings y_
  // to 11, and 11.17 is past an 11-inch form. kEpsilon absorbs the rounding of the repeated sums.
  // The line count ends the page when the spacing is zero and y_ stands still.
  if (y_ + spacing_ > form_length_ + kEpsilon || line_no_ >= kMaxLinesPerPage) {
    // Past the end of the form: the line lands on the next one.
    end_page();
  }
}

void PrinterStream::form_feed() {
  line_double_width_ = false;
  end_page();
  carriage_return();
}

// The form length and orientation are those in force when the page ends, not when it began. The
// column and the settings carry over, so text broken by the end of the form goes on in the same
// column. The lines are cleared after the call, so a sink that needs them later must copy them.
void PrinterStream::end_page() {
  page_.form_length = form_length_;
  page_.landscape = landscape_;
  sink_.page(page_);
  ++pages_;
  page_.lines.clear();
  line_no_ = 0;
  y_ = 0;
}

void PrinterStream::finish() {
  state_ = State::kText;
  // Control codes after the last form feed make no extra page.
  if (!page_.empty()) end_page();
}

void PrinterStream::feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    switch (state_) {
      case State::kText:
        text_byte(b);
        break;
      case State::kEsc:
        esc_byte(b);
        break;
      case State::kEscArgs:
        args_[args_have_++] = b;
        if (cmd_ == 'C' && args_have_ == 1 && b == 0) {
          args_need_ = 2;  // ESC C NUL n: the length in inches
        }
        if (args_have_ >= args_need_) esc_args_done();
        break;
      case State::kEscToNul:
        if (b == 0) state_ = State::kText;
        break;
      case State::kAmbiguous:
        // A group character, digit, sign or point means PCL: ESC ( s is PCL, ESC * with the byte 1
        // is ESC/P. The deciding byte is already taken from the stream, so it is passed on, to
        // pcl_byte or as the first argument.
        if ((b >= 0x60 && b <= 0x7E) || (b >= '0' && b <= '9') || b == '-' || b == '+' || b == '.') {
          language_ = Language::kPcl;
          pcl_start(cmd_);
          pcl_byte(b);
        } else {
          language_ = Language::kEscP;
          esc_command(cmd_);
          if (state_ == State::kEscArgs) {
            args_[args_have_++] = b;
            if (args_have_ >= args_need_) esc_args_done();
          }
        }
        break;
      case State::kPclValue:
        pcl_byte(b);
        break;
      case State::kSkipData: {
        // Skip as much of the block as this piece holds.
        long here = static_cast<long>(bytes.size() - i);
        long n = skip_ < here ? skip_ : here;
        skip_ -= n;
        // The loop's own ++i makes the last step. When skip_ is 0, from a PCL count below one,
        // this steps back and the same byte is read again in after_skip_.
        i += static_cast<size_t>(n) - 1;
        if (skip_ == 0) state_ = after_skip_;
        break;
      }
    }
  }
}

void PrinterStream::text_byte(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) {
    put(static_cast<char32_t>(b));
    return;
  }
  if (b >= 0x80) {
    put(cp437_to_unicode(b));
    return;
  }
  switch (b) {
    case kEsc:
      state_ = State::kEsc;
      break;
    case '\r':
      carriage_return();
      if (cr_adds_lf_) line_feed();
      break;
    case '\n':
    case '\v':
      if (lf_adds_cr_) carriage_return();
      line_feed();
      break;
    case '\f':
      form_feed();
      break;
    case '\b':
      if (column_ > 0) {
        --column_;
        x_ = std::max(0.0, x_ - 1.0 / pitch());
      }
      break;
    case '\t': {
      // From column 3 the next stop is 8, from column 8 it is 16. x_ grows by the columns passed
      // at the present pitch and is not computed anew, which keeps the widths of text printed
      // earlier on the line at another pitch.
      int next = (column_ / 8 + 1) * 8;
      x_ += (next - column_) / pitch();
      column_ = next;
      break;
    }
    case 0x0F:  // SI: condensed (a laser printer's primary font)
      if (language_ != Language::kPcl) condensed_ = true;
      break;
    case 0x12:  // DC2
      condensed_ = false;
      break;
    case 0x0E:  // SO: double width for the rest of the line
      if (language_ != Language::kPcl) line_double_width_ = true;
      break;
    case 0x14:  // DC4
      line_double_width_ = false;
      break;
    default:
      break;  // NUL, BEL, CAN and the other codes print nothing
  }
}

void PrinterStream::esc_byte(uint8_t b) {
  state_ = State::kText;
  if (b == 'E' && language_ != Language::kEscP) {
    // Laser printer reset: a page with anything on it comes out.
    if (!page_.empty()) end_page();
    // Needed for an empty page too, since line feeds may have moved the head down without printing
    // anything.
    line_no_ = 0;
    y_ = 0;
    reset_printer();
    return;
  }
  bool pcl_lead = b == '&' || b == '(' || b == ')' || b == '*' || b == '%';
  if (language_ == Language::kPcl) {
    if (b >= 0x21 && b <= 0x2F) {
      pcl_start(b);
    } else if (b == '9') {
      left_margin_ = 0;  // clear horizontal margins
    }
    return;  // the other two-character commands change nothing printed
  }
  // Once the stream is known to be ESC/P, these characters are ordinary commands and need no
  // second byte to decide.
  if (pcl_lead && language_ == Language::kUnknown) {
    cmd_ = b;
    state_ = State::kAmbiguous;
    return;
  }
  if (escp_only(b)) language_ = Language::kEscP;
  esc_command(b);
}

void PrinterStream::esc_command(uint8_t cmd) {
  cmd_ = cmd;
  args_have_ = 0;
  args_need_ = escp_arg_count(cmd);
  if (cmd == 'D' || cmd == 'B') {
    state_ = State::kEscToNul;
    return;
  }
  if (args_need_ > 0) {
    state_ = State::kEscArgs;
    return;
  }
  state_ = State::kText;
  switch (cmd) {
    case '@':
      reset_printer();
      break;
    case 'P':
      base_cpi_ = 10;
      break;
    case 'M':
      base_cpi_ = 12;
      break;
    case 'g':
      base_cpi_ = 15;
      break;
    case 0x0F:
      condensed_ = true;
      break;
    case 0x0E:
      line_double_width_ = true;
      break;
    case 'E':
    case 'G':
      bold_ = true;
      break;
    case 'F':
    case 'H':
      bold_ = false;
      break;
    case '0':
      spacing_ = 1.0 / 8;
      break;
    case '1':
      spacing_ = 7.0 / 72;
      break;
    case '2':
      spacing_ = 1.0 / 6;
      break;
    default:
      break;
  }
}

void PrinterStream::esc_args_done() {
  state_ = State::kText;
  const uint8_t n = args_[0];
  // Two-byte values come low byte first: 2Ch 01h is 300. After a one-argument command args_[1] can
  // still hold an older byte, so n16 is only for commands that take two.
  const long n16 = args_[0] | (static_cast<long>(args_[1]) << 8);
  switch (cmd_) {
    case '3':
      spacing_ = n / 216.0;
      break;
    case 'A':
      spacing_ = n / 72.0;
      break;
    case 'J':
      if (n > 0) {
        // Lends the distance to line_feed as its spacing for one advance, so the end-of-form test
        // still applies: 36 moves 1/6 inch.
        double saved = spacing_;
        spacing_ = n / 216.0;
        line_feed();
        spacing_ = saved;
      }
      break;
    case 'C': {
      // A count of lines becomes inches at the present spacing: 66 at 1/6 inch is 11, and a later
      // spacing change does not alter it. A length of zero or above the limit keeps the old form.
      double length = n != 0 ? n * spacing_ : args_[1];
      if (length > 0 && length <= kMaxFormLength) form_length_ = length;
      break;
    }
    case '-':
      if (is_on(n)) underline_ = true;
      if (is_off(n)) underline_ = false;
      break;
    case 'W':
      if (is_on(n)) double_width_ = true;
      if (is_off(n)) double_width_ = false;
      break;
    case '!':
      // Sets all five together, so a clear bit switches its setting off: 08h gives bold at 10 cpi
      // and ends condensed, double width and underline.
      base_cpi_ = (n & 0x01) != 0 ? 12 : 10;
      condensed_ = (n & 0x04) != 0;
      bold_ = (n & 0x18) != 0;
      double_width_ = (n & 0x20) != 0;
      underline_ = (n & 0x80) != 0;
      break;
    case 'l':
      // One byte of margin is always inside the widest line.
      static_assert(kMaxColumns > 255);
      left_margin_ = n;
      break;
    case '$': {
      // Measured in 1/60 inch from the left margin and rounded to a column: 60 at 10 cpi is 10
      // columns, which with a margin of 2 lands on column 12.
      int column = static_cast<int>(std::lround(n16 / 60.0 * pitch()));
      column_ = std::min(kMaxColumns, left_margin_ + column);
      x_ = column_ / pitch();
      break;
    }
    case '\\': {
      // The step is signed, in 1/120 inch: FFC4h is -60, five columns back at 10 cpi. Without the
      // cast it would be a long move to the right.
      long step = static_cast<int16_t>(n16);
      column_ = std::clamp(column_ + static_cast<int>(std::lround(step / 120.0 * pitch())), 0, kMaxColumns);
      x_ = column_ / pitch();
      break;
    }
    case 'K': case 'L': case 'Y': case 'Z':
      skip_ = n16;
      break;
    case '*': {
      long columns = args_[1] | (static_cast<long>(args_[2]) << 8);
      // The first argument sets the bytes per column: 39 with one column skips 3 bytes.
      skip_ = columns * (n >= 71 ? 6 : n >= 32 ? 3 : 1);
      break;
    }
    case '^':
      skip_ = 2 * (args_[1] | (static_cast<long>(args_[2]) << 8));
      break;
    case '&':
      // Both ends of the range count, at 12 bytes each: 65 to 67 skips 36. A reversed range skips
      // nothing.
      skip_ = args_[2] >= args_[1] ? 12L * (args_[2] - args_[1] + 1) : 0;
      break;
    case '(':
      skip_ = args_[1] | (static_cast<long>(args_[2]) << 8);
      break;
    case 'b':
      state_ = State::kEscToNul;
      break;
    default:
      break;
  }
  // skip_ is back at 0 after a finished block, so a value above 0 here was set by this command.
  if (skip_ > 0) {
    after_skip_ = State::kText;
    state_ = State::kSkipData;
  }
}

void PrinterStream::pcl_start(uint8_t first) {
  pcl_kind_ = first;
  pcl_group_ = 0;
  pcl_have_group_ = false;
  pcl_value_len_ = 0;
  state_ = State::kPclValue;
}

// Splits a sequence such as &l2a66p1E: & is the kind, l the group, then 2a, 66p and 1E are values,
// each with its parameter letter. A group is accepted only straight after the kind; later the same
// small letters are parameters.
void PrinterStream::pcl_byte(uint8_t b) {
  bool value_char = (b >= '0' && b <= '9') || b == '.' || b == '+' || b == '-';
  if (!pcl_have_group_ && pcl_value_len_ == 0 && b >= 0x60 && b <= 0x7E) {
    pcl_group_ = b;
    pcl_have_group_ = true;
    return;
  }
  pcl_have_group_ = true;  // after the first value character a group is too late
  if (value_char) {
    // Characters past the 23rd are dropped, which leaves room for the NUL that pcl_parameter
    // writes.
    if (pcl_value_len_ < static_cast<int>(sizeof pcl_value_) - 1) pcl_value_[pcl_value_len_++] = static_cast<char>(b);
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    pcl_parameter(b);
    return;
  }
  // Not PCL syntax: the sequence ends here and the byte is read as text.
  state_ = State::kText;
  // The byte may be ESC or a control code, and text_byte then acts on it.
  text_byte(b);
}

void PrinterStream::pcl_parameter(uint8_t param) {
  pcl_value_[pcl_value_len_] = '\0';
  double value = pcl_value_len_ > 0 ? std::strtod(pcl_value_, nullptr) : 0;
  // No meaningful PCL value comes near this; a longer run of digits is
  // held to it, so that every use below fits an int.
  value = std::clamp(value, -kMaxPclValue, kMaxPclValue);
  // A capital ends the sequence; a small letter means the same but lets another value follow under
  // the same kind and group.
  bool last = param >= 0x40 && param <= 0x5E;
  uint8_t p = last ? param : static_cast<uint8_t>(param - 0x20);  // the command's capital letter
  pcl_value_len_ = 0;
  state_ = last ? State::kText : State::kPclValue;

  if (pcl_kind_ == '&' && pcl_group_ == 'l') {
    if (p == 'O') landscape_ = static_cast<int>(value) % 2 == 1;
    if (p == 'D' && value > 0) spacing_ = 1.0 / value;
    if (p == 'C' && value > 0) spacing_ = value / 48.0;
    // Order matters within a sequence: 66 lines are 11 inches at 6 lines per inch, but 8.25 if 8
    // per inch was set before.
    if ((p == 'P' || p == 'F') && value > 0 && value * spacing_ <= kMaxFormLength) form_length_ = value * spacing_;
  } else if (pcl_kind_ == '&' && pcl_group_ == 'k') {
    if (p == 'S') base_cpi_ = value == 2 ? 16.67 : value == 4 ? 12 : 10;
    if (p == 'H' && value > 0) base_cpi_ = 120.0 / value;
    if (p == 'G') {
      int mode = static_cast<int>(value);
      cr_adds_lf_ = mode == 1 || mode == 3;
      lf_adds_cr_ = mode == 2 || mode == 3;
    }
  } else if (pcl_kind_ == '&' && pcl_group_ == 'a') {
    if (p == 'L' && value >= 0 && value < kMaxColumns) left_margin_ = static_cast<int>(value);
    if (p == 'C' && value >= 0) {
      // Counted from column 0, not from the left margin as ESC $ is.
      column_ = std::min(kMaxColumns, static_cast<int>(value));
      x_ = column_ / pitch();
    }
  } else if (pcl_kind_ == '&' && pcl_group_ == 'd') {
    underline_ = p == 'D';
  } else if (pcl_kind_ == '(' && pcl_group_ == 's') {
    if (p == 'H' && value > 0) base_cpi_ = value;
    if (p == 'B') bold_ = value >= 3;
  }

  // W announces data in whatever group it stands, and those bytes would print if they were not
  // skipped.
  bool data = p == 'W' || (pcl_kind_ == '&' && pcl_group_ == 'p' && p == 'X');
  if (data && value > 0) {
    skip_ = static_cast<long>(std::min<double>(value, kMaxDataBlock));
    // After the data a combined sequence goes on with its next parameter.
    after_skip_ = last ? State::kText : State::kPclValue;
    state_ = State::kSkipData;
  }
}

}  // namespace zt
