// End-to-end runs of the seven programs against the demo firm through the
// pdf: and text: ports, checked with the poppler tools (skipped cleanly
// when they are missing; tools/setup.sh installs them), and the print path
// against commands that fail or stop reading.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/render/pdf_render.h"
#include "print/render/printer_stream.h"
#include "print/render/render.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt::test {
namespace {

const char kClock[] = "1996-10-15 10:00";

struct Report {
  const char* program;
  const char* keys;   // the dialogue for the third quarter of 1995, every location
  const char* title;  // the report's title line
};

const Report kReports[] = {
    {"pnsales", "<Enter>Q3<Enter>95<Enter><Enter>PN", "Preneed Sales Summary Report For the Third Quarter, 1995"},
    {"pnmerch", "<Enter>Q3<Enter>95<Enter><Enter>PN",
     "Preneed Mechandise Summary Report For the Third Quarter, 1995"},
    {"pnservice", "<Enter>Q3<Enter>95<Enter><Enter>PN",
     "Preneed Service Income Summary Report For The Third Quarter, 1995"},
    {"vestrasales", "Y<Enter>Q3<Enter>95<Enter>PN", "Vestra Sales Summary Report For the Third Quarter, 1995"},
    {"cashadv", "Y<Enter>Q3<Enter>95<Enter><Enter>PN", "Cash Advance Summary Report For The Third Quarter, 1995"},
    {"srvincome", "Y<Enter>Q3<Enter>95<Enter><Enter>PN",
     "Service Income Summary Report For The Third Quarter, 1995"},
    {"arcollect", "<Enter><Enter>P", "Accounts Receivable Collection Report for 10/15/96"},
};

bool have_poppler() {
  return access("/usr/bin/pdftotext", X_OK) == 0 && access("/usr/bin/pdfinfo", X_OK) == 0 &&
         access("/usr/bin/pdffonts", X_OK) == 0;
}

// The value of a "Name:   value" line of pdfinfo.
std::string pdfinfo_field(const std::string& pdf, const std::string& name) {
  std::istringstream in(command_output("pdfinfo '" + pdf + "'"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    size_t v = line.find_first_not_of(' ', name.size() + 1);
    return v == std::string::npos ? "" : line.substr(v);
  }
  return "";
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t next; (next = text.find(sep, at)) != std::string::npos; at = next + 1) {
    parts.push_back(text.substr(at, next - at));
  }
  parts.push_back(text.substr(at));
  return parts;
}

// The lines of a page that hold something, with the blanks that every one
// of them starts with taken off.
std::vector<std::string> printed_lines(const std::string& page) {
  std::vector<std::string> lines;
  size_t indent = std::string::npos;
  for (const std::string& line : split(page, '\n')) {
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    lines.push_back(line);
    indent = std::min(indent, first);
  }
  for (std::string& line : lines) line.erase(0, indent);
  return lines;
}

// The stream's first page as the renderer lays it out on Letter.
Page first_page(const std::string& stream) {
  struct First : PageSink {
    std::vector<Page> pages;
    void page(const Page& p) override {
      if (pages.empty()) pages.push_back(p);
    }
  } sink;
  PrinterStream in(sink);
  in.feed(stream);
  in.finish();
  return sink.pages.empty() ? Page() : sink.pages[0];
}

// The character pitch of a page in points, as drawn on its sheet.
double drawn_pitch(const Page& page) {
  SheetLayout sheet = sheet_layout(page, Paper::kLetter);
  for (const PrintedLine& line : page.lines) {
    for (const PrintedChar& c : line.cells) {
      if (c.ch != 0) return c.width * 72 * sheet.sx;
    }
  }
  return 0;
}

std::string render_text(const std::string& stream) {
  FILE* in = fmemopen(const_cast<char*>(stream.data()), stream.size(), "rb");
  char* buf = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buf, &size);
  std::string error = render_stream(RenderFormat::kText, in, out, Paper::kLetter);
  fclose(in);
  fclose(out);
  std::string text(buf, size);
  free(buf);
  EXPECT_EQ(error, "");
  return text;
}

class DemoFirm {
 public:
  DemoFirm() {
    dir_ = firm_.dir() + "/demo";
    RunResult r = ProgramRun("ztutil", firm_.dir()).arg("demo").arg(dir_).run();
    EXPECT_EQ(r.exit_status, 0) << r.describe();
  }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  RunResult run(const char* program, const std::string& keys, const std::string& lpt1) const {
    return ProgramRun(program, dir_).keys(keys).clock(kClock).env("ZTLPT1", lpt1).run();
  }

 private:
  FirmBuilder firm_;
  std::string dir_;
};

class DemoReport : public ::testing::TestWithParam<Report> {};

// One report three times: to a plain file, to pdf: and to text:.  The
// text port's pages are what pdftotext reads off the PDF port's pages (at
// the report's pitch: without it pdftotext guesses its own columns), the
// PDF has the stream's pages, its title line as title and its font
// embedded, and the text port is `ztutil render` of the raw stream.
TEST_P(DemoReport, PdfAndTextPortsShowTheStreamsPages) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) not installed";
  const Report& report = GetParam();
  DemoFirm demo;
  const std::string raw_path = demo.path("report.raw");
  RunResult raw = demo.run(report.program, report.keys, raw_path);
  ASSERT_EQ(raw.exit_status, 0) << raw.describe();
  const std::string stream = read_file(raw_path);
  const std::string pdf = demo.path("report.pdf");
  RunResult r = demo.run(report.program, report.keys, "pdf:" + pdf);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  const std::string text_path = demo.path("report.txt");
  r = demo.run(report.program, report.keys, "text:" + text_path);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  const std::string text = read_file(text_path);
  EXPECT_EQ(text, render_text(stream));

  const long stream_pages = std::count(stream.begin(), stream.end(), '\f');
  EXPECT_GT(stream_pages, 0);
  EXPECT_EQ(pdfinfo_field(pdf, "Pages"), std::to_string(stream_pages));
  EXPECT_EQ(pdfinfo_field(pdf, "Title"), report.title);

  // pdffonts: a header of two lines, then each font with "emb" fifth from
  // the end.
  std::vector<std::string> fonts = split(command_output("pdffonts '" + pdf + "'"), '\n');
  ASSERT_GE(fonts.size(), 3u);
  for (size_t i = 2; i < fonts.size(); ++i) {
    if (fonts[i].empty()) continue;
    std::istringstream in(fonts[i]);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    ASSERT_GE(words.size(), 6u) << fonts[i];
    EXPECT_NE(words[0].find("DejaVuSansMono"), std::string::npos) << fonts[i];
    EXPECT_EQ(words[words.size() - 5], "yes") << "not embedded: " << fonts[i];
  }

  char pitch[32];
  std::snprintf(pitch, sizeof pitch, "%.4f", drawn_pitch(first_page(stream)));
  std::string extracted = command_output("pdftotext -layout -fixed " + std::string(pitch) + " '" + pdf + "' -");
  std::vector<std::string> pdf_pages = split(extracted, '\f');
  std::vector<std::string> text_pages = split(text, '\f');
  ASSERT_EQ(pdf_pages.size(), text_pages.size());
  for (size_t p = 0; p < text_pages.size(); ++p) {
    EXPECT_EQ(printed_lines(pdf_pages[p]), printed_lines(text_pages[p])) << report.program << " page " << p + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(SevenPrograms, DemoReport, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<Report>& info) { return info.param.program; });

// Two demo reports whose text was checked by hand against the stream:
// pnsales in summary mode (headings and separators sharing lines) and
// arcollect for one location.
TEST(DemoText, MatchesHandCheckedFiles) {
  DemoFirm demo;
  struct Case {
    const char* program;
    const char* keys;
    const char* expected;
  } cases[] = {
      {"pnsales", "<Enter>Q3<Enter>95<Enter>SPN", "pnsales_demo_summary.text"},
      {"arcollect", "<Enter>2<Enter>P", "arcollect_demo_location2.text"},
  };
  for (const Case& c : cases) {
    const std::string out = demo.path(std::string(c.program) + ".txt");
    RunResult r = demo.run(c.program, c.keys, "text:" + out);
    ASSERT_EQ(r.exit_status, 0) << r.describe();
    EXPECT_TRUE(MatchesExpectedFile(read_file(out), c.expected));
  }
}

// The 234-column report stays whole: every word lies on its sheet, and the
// page number at the right end of the first line is there.
TEST(DemoPdf, WidestReportStaysOnThePage) {
  if (!have_poppler()) GTEST_SKIP() << "poppler-utils not installed";
  DemoFirm demo;
  const std::string pdf = demo.path("vestrasales.pdf");
  RunResult r = demo.run("vestrasales", "Y<Enter>Q3<Enter>95<Enter>PN", "pdf:" + pdf);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  std::string html = command_output("pdftotext -f 1 -l 1 -bbox '" + pdf + "' -");
  double page_width = 0;
  double right = 0;
  std::string last_word_of_top_line;
  double top_line_y = -1;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) {
    double w, h, x0, y0, x1, y1;
    if (std::sscanf(line.c_str(), " <page width=\"%lf\" height=\"%lf\"", &w, &h) == 2) page_width = w;
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1) ==
        4) {
      right = std::max(right, x1);
      if (top_line_y < 0) top_line_y = y0;
      if (std::abs(y0 - top_line_y) < 0.5) {
        size_t open = line.find('>');
        size_t close = line.find("</word>");
        last_word_of_top_line = line.substr(open + 1, close - open - 1);
      }
    }
  }
  EXPECT_EQ(page_width, 792);  // Letter on its side
  EXPECT_GT(right, 700);
  EXPECT_LE(right, page_width);
  EXPECT_EQ(last_word_of_top_line, "1");  // "page:  1", ending in column 233
}

// The demo's dot-matrix printer (ESC/P, LPT1) and its laser printer (PCL,
// LPT2, margins of 2 lines and 3 columns for reports) print the same text.
TEST(DemoText, EscpAndPclPrintersGiveTheSameText) {
  DemoFirm demo;
  const std::string dot = demo.path("dot.txt");
  const std::string laser = demo.path("laser.txt");
  RunResult r = demo.run("pnsales", "<Enter>Q3<Enter>95<Enter><Enter>PN", "text:" + dot);
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  r = ProgramRun("pnsales", demo.dir())
          .keys("<Enter>Q3<Enter>95<Enter><Enter><F2><Down><Enter>PN")
          .clock(kClock)
          .env("ZTLPT2", "text:" + laser)
          .run();
  ASSERT_EQ(r.exit_status, 0) << r.describe();
  ASSERT_TRUE(r.screen_contains("Current printer is Office LaserJet (LPT2)")) << r.describe();
  std::string moved;
  std::vector<std::string> pages = split(read_file(dot), '\f');
  pages.pop_back();  // after the last form feed
  for (const std::string& page : pages) {
    moved += "\n\n";
    std::vector<std::string> lines = split(page, '\n');
    lines.pop_back();
    for (const std::string& line : lines) moved += (line.empty() ? "" : "   " + line) + "\n";
    moved += "\f";
  }
  EXPECT_GT(pages.size(), 1u);
  EXPECT_TRUE(read_file(laser) == moved) << read_file(laser).substr(0, 400);
}

// A print command that stops reading, or that takes the report and then
// fails with a complaint (as lp does for a stopped queue): the
// printer error prompt names the port and the reason, F3 ends the run,
// and the complaint never reaches the program's own error output.
TEST(PrintCommand, StalledOrFailingCommandEndsWithF3) {
  DemoFirm demo;
  struct Case {
    std::string port;
    std::string reason;
  } cases[] = {
      {"|sleep 20", "LPT1: |sleep 20: the command has taken nothing for 5 seconds"},
      {"|cat >/dev/null; echo no printer office >&2; exit 1",
       "LPT1: |cat >/dev/null; echo no printer office >&2; exit 1: no printer office"},
      // One that fails long after it has taken the report: still awaited.
      {"|cat >/dev/null; sleep 7; exit 5", "LPT1: |cat >/dev/null; sleep 7; exit 5: the command ended with exit"},
  };
  for (const Case& c : cases) {
    RunResult r = ProgramRun("pnsales", demo.dir())
                      .keys("<Enter>Q3<Enter>95<Enter><Enter>PN<F3>")
                      .clock(kClock)
                      .env("ZTLPT1", c.port)
                      .timeout(25)
                      .run();
    EXPECT_FALSE(r.timed_out) << c.port;
    EXPECT_EQ(r.exit_status, 1) << r.describe();
    EXPECT_TRUE(r.screen_contains(c.reason)) << r.describe();
    EXPECT_TRUE(r.screen_contains("Printer error...fix it and press any key to continue or QUIT")) << r.describe();
    EXPECT_EQ(r.stderr_text.find("no printer office"), std::string::npos) << r.stderr_text;
  }
}

}  // namespace
}  // namespace zt::test
