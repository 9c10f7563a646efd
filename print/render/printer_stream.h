// The printer stream interpreter: reads the bytes a report sends to its
// printer the way the offices' printers did, and hands on the printed
// pages.
//
// Control codes: CR returns to the left margin, LF advances one line, FF
// ends the page, BS steps back one column, HT goes to the next tab stop
// (every 8 columns); VT advances like LF.  Bytes from 80h are code page
// 437 characters; other control codes print nothing.
//
// Escape sequences of a dot-matrix printer (ESC/P): reset (ESC @), 10, 12
// and 15 characters per inch (ESC P, ESC M, ESC g), condensed print (SI or
// ESC SI on, DC2 off), double width (ESC W, SO, DC4), bold (ESC E, ESC F,
// and double strike ESC G, ESC H), underline (ESC -), master select
// (ESC !), line spacing (ESC 0, ESC 2, ESC 3, ESC A), page length (ESC C),
// left margin (ESC l).  Of a laser printer (PCL): reset (ESC E), page
// orientation (ESC &l#O), pitch (ESC (s#H, ESC &k#S, ESC &k#H), lines per
// inch (ESC &l#D, ESC &l#C), page and text length (ESC &l#P, ESC &l#F),
// stroke weight (ESC (s#B), underline (ESC &d#D, ESC &d@), left margin
// (ESC &a#L), line termination (ESC &k#G).  Every other escape sequence,
// with any data it carries (bit images, downloads), is skipped by its
// syntax and never printed.
//
// ESC E means reset to a laser printer and bold to a dot-matrix printer:
// it is read as bold once the stream has shown itself to be ESC/P (ESC @
// or another sequence only ESC/P has), otherwise as a reset.
//
// A page ends at a form feed, at a reset that finds something printed, and
// when the line would pass the end of the form (11 inches unless the
// stream sets the page length).  Characters right of the widest carriage
// (kMaxColumns) are dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "print/render/page.h"

namespace zt {

class PrinterStream {
 public:
  static constexpr int kMaxColumns = 480;
  static constexpr int kMaxLinesPerPage = 256;

  explicit PrinterStream(PageSink& sink);

  // Reads more of the stream; a sequence may be split across calls.
  void feed(std::string_view bytes);
  // Ends the stream: the last page is handed on when anything is on it.
  void finish();

  // Pages handed on so far.
  int pages() const { return pages_; }

 private:
  enum class Language { kUnknown, kEscP, kPcl };
  enum class State {
    kText,
    kEsc,          // after ESC
    kEscArgs,      // collecting the arguments of an ESC/P command
    kEscToNul,     // skipping an ESC/P list ended by NUL
    kAmbiguous,    // ESC & ( ) * %: PCL or ESC/P, decided by the next byte
    kPclValue,     // inside a PCL parameterized sequence
    kSkipData,     // skipping the data block of a sequence
  };

  void reset_printer();
  void text_byte(uint8_t b);
  void esc_byte(uint8_t b);
  void esc_command(uint8_t cmd);
  void esc_args_done();
  void pcl_start(uint8_t first);
  void pcl_byte(uint8_t b);
  void pcl_parameter(uint8_t param);

  void put(char32_t ch);
  void carriage_return();
  void line_feed();
  void form_feed();
  void end_page();
  double pitch() const;  // characters per inch in effect
  PrintedLine& line();

  PageSink& sink_;
  int pages_ = 0;
  Page page_;
  Language language_ = Language::kUnknown;
  State state_ = State::kText;

  // Head position.
  int column_ = 0;
  double x_ = 0;
  int line_no_ = 0;
  double y_ = 0;

  // Print settings.
  double base_cpi_ = 10;   // ESC/P 10, 12 or 15; PCL any pitch
  bool condensed_ = false;
  bool double_width_ = false;
  bool line_double_width_ = false;  // SO: until the end of the line
  bool bold_ = false;
  bool underline_ = false;
  double spacing_ = 1.0 / 6;  // inches per line
  double form_length_ = 11;
  int left_margin_ = 0;       // columns
  bool landscape_ = false;
  bool cr_adds_lf_ = false;   // PCL line termination
  bool lf_adds_cr_ = false;

  // Sequence being read.
  uint8_t cmd_ = 0;
  uint8_t args_[4] = {};
  int args_have_ = 0;
  int args_need_ = 0;
  long skip_ = 0;
  State after_skip_ = State::kText;
  // PCL: parameterized and group characters, value text.
  uint8_t pcl_kind_ = 0;
  uint8_t pcl_group_ = 0;
  bool pcl_have_group_ = false;
  char pcl_value_[24] = {};
  int pcl_value_len_ = 0;
};

}  // namespace zt
