#include "print/printer.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "console/screen.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/screen_log_testutil.h"
#include "tests/support/firm_builder.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"
#include "tests/support/program_run.h"
#include "util/text.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ScreenLog;

// A file that cannot be opened reads as empty, so a missing output file looks the same as one with
// nothing printed.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStylePnsales);
    char* cwd = getcwd(nullptr, 0);
    old_cwd_ = cwd;
    free(cwd);
    // Five printers, entry i on printer record i.
    for (int i = 0; i < 5; ++i) {
      PrinterDefSpec p;
      p.name = "Printer " + std::to_string(i);
      p.setup[2] = "<SETUP-R>";
      p.end = "<END>";
      firm_.set_printer(i, p);
      PrinterEntrySpec e;
      e.printer_no = i;
      e.port = "LPT1:";
      firm_.set_printer_entry(i, e);
    }
    LocationSpec home;
    firm_.add_location(home);
  }
  void TearDown() override {
    close_files();
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
    for (const char* v : {"ZTREST", "ZTLPT1", "ZTLPT3"}) unsetenv(v);
  }
  // Writes the firm, enters it, and sends LPT1 to `port` (default a file).
  void build(std::string port = "") {
    ASSERT_TRUE(firm_.build());
    ASSERT_EQ(chdir(firm_.dir().c_str()), 0);
    setenv("ZTREST", firm_.dir().c_str(), 1);
    setenv("ZTLPT1", port.empty() ? lpt1().c_str() : port.c_str(), 1);
    setenv("ZTLPT3", firm_.path("lpt3").c_str(), 1);
    // The printers: files that are there, which the ports append to.
    ASSERT_TRUE(test::write_file(lpt1(), ""));
    ASSERT_TRUE(test::write_file(firm_.path("lpt3"), ""));
  }
  std::string lpt1() const { return firm_.path("lpt1"); }
  std::string printed() const { return read_file(lpt1()); }
  FirmBuilder firm_;
  std::string old_cwd_;
};

// An entry may list several kinds, and the lowest entry that has 'R' wins: "FR" at entry 2 beats
// "R" at entry 3.
TEST_F(PrinterTest, DefaultEntryIsTheFirstListingTheKind) {
  struct Case {
    const char* kinds[5];
    int entry;
  } cases[] = {
      {{"D", "F", "E", "", ""}, 0},
      {{"D", "F", "FR", "R", ""}, 2},
      {{"", "", "", "", "DFRE"}, 4},
  };
  for (const Case& c : cases) {
    // All five entries are set again for each case, so no kinds remain from the case before.
    for (int i = 0; i < 5; ++i) {
      PrinterEntrySpec e;
      e.printer_no = i;
      // Entry 4 alone uses another port, which shows that the prompt takes the port from the
      // chosen entry.
      e.port = i == 4 ? "LPT3:" : "LPT1:";
      e.kinds = c.kinds[i];
      firm_.set_printer_entry(i, e);
    }
    build();
    ScreenLog log("P");
    EXPECT_EQ(select_printer(kPrintKindReport), c.entry);
    std::string port = c.entry == 4 ? "LPT3" : "LPT1";
    EXPECT_TRUE(log.saw("Current printer is Printer " + std::to_string(c.entry) + " (" + port +
                        "); P to print, F2 for new printer."))
        << log.dump();
    EXPECT_NE(screen_row_text(24).find("Document being printed, press any key to pause."), std::string::npos);
    print_end();
  }
}

TEST_F(PrinterTest, MarginsLineFeedsBlanksUnderscoresAndEndString) {
  PrinterEntrySpec e;
  // Entry 0 uses record 1, so entry number and record number differ here.
  e.printer_no = 1;
  e.kinds = "R";
  e.top_margin[2] = 2;
  e.left_margin[2] = 3;
  firm_.set_printer_entry(0, e);
  build();
  ScreenLog log("P");
  ASSERT_EQ(select_printer(kPrintKindReport), 0);
  print_at(5, 10);
  print_text("A_B");
  print_at(3, -7);  // before the current line: nothing sent, line 0
  print_at(1, 0);
  print_text("\f");
  print_end();
  EXPECT_EQ(printed(), "<SETUP-R>" + std::string(7, '\n') + "\r" + std::string(13, ' ') + "A B" +
                           "\r" + "\n\n\n" + "\r" + std::string(3, ' ') + "\f" + "<END>");
  // From column 72 only eight columns are left, so "Printer 1" loses its digit.
  EXPECT_EQ(screen_row_text(0).substr(54), std::string(18, ' ') + "Printer");
}

// Up from the first line wraps to entry 4, and six Downs over five lines end on entry 1. In the
// third case the reopened list starts at the top again, so Enter alone goes back from entry 1 to
// entry 0. Other keys, such as the leading x, are ignored.
TEST_F(PrinterTest, PrinterListWrapsAndQuitAbandonsTheSelection) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"x<F2><Up><Enter>P", 4},
      {"<F2><Down><Down><Down><Down><Down><Down><Enter>P", 1},
      {"<F2><Down><Enter><F2><Enter>P", 0},
      {"<F2><F3>", -1},
      {"<F3>", -1},
  };
  build();
  for (const Case& c : cases) {
    ScreenLog log(c.keys);
    EXPECT_EQ(select_printer(kPrintKindReport), c.result) << c.keys;
    // A selection that returned -1 has set no port, so there is no print to end.
    if (c.result >= 0) {
      EXPECT_TRUE(log.saw("Current printer is Printer " + std::to_string(c.result) + " (LPT1)")) << c.keys;
      print_end();
    }
    if (std::string(c.keys).find("<F2>") != std::string::npos) {
      EXPECT_TRUE(log.saw("Select a Printer")) << log.dump();
      // The list counts from 1 while the fixture's names count from 0. The name is padded to 16
      // characters before the port.
      EXPECT_TRUE(log.saw("Printer 5: Printer 4        (LPT1)")) << log.dump();
    }
  }
}

TEST_F(PrinterTest, KeyPausesNextKeyResumesOrAborts) {
  build();
  {
    ScreenLog log("P");
    ASSERT_EQ(select_printer(kPrintKindReport), 0);
  }
  {
    ScreenLog log("~xy");  // x pauses (and is swallowed), y resumes
    print_text("abc");
    EXPECT_TRUE(log.saw("Printing paused, press any key to continue or QUIT to abort")) << log.dump();
    EXPECT_EQ(printed(), "<SETUP-R>");  // everything before the pause was sent
  }
  {
    // The first F3 only pauses, like any other key; the second, at the pause prompt, aborts with
    // code 1.
    ScreenLog log("~<F3><F3>");
    try {
      print_text("def");
      ADD_FAILURE() << "no abort";
    } catch (const PrintAbort& a) {
      EXPECT_EQ(a.code, 1);
    }
  }
  ScreenLog log("");
  print_end();
  // The aborted "def" is absent, but the end string still goes out.
  EXPECT_EQ(printed(), "<SETUP-R>abc<END>");
}

// A pause takes effect before the next character even right after a
// resumed pause: a key typed ahead then stops the rest of the text.
TEST_F(PrinterTest, KeyTypedAheadAfterAResumedPauseStopsBeforeTheNextCharacter) {
  build();
  {
    ScreenLog log("P");
    ASSERT_EQ(select_printer(kPrintKindReport), 0);
  }
  ScreenLog log("~xy~z<F3>");  // x pauses, y resumes, z pauses again, QUIT
  try {
    print_text(std::string(100, 'a'));
    ADD_FAILURE() << "no abort";
  } catch (const PrintAbort& a) {
    EXPECT_EQ(a.code, 1);
  }
  EXPECT_EQ(log.count("Printing paused, press any key to continue or QUIT to abort"), 2) << log.dump();
  print_flush();
  EXPECT_EQ(printed(), "<SETUP-R>a");
}

TEST_F(PrinterTest, UnwritablePortIsAFaultQuitAbortsWithTwo) {
  // A device that is always full, a command that ends without reading, and one that ends with an
  // error status.
  for (const char* port : {"/dev/full", "|true", "|exit 3"}) {
    build(port);
    {
      ScreenLog log("P");
      // The selection succeeds even on a bad port; the fault is expected only from the printing
      // below.
      ASSERT_EQ(select_printer(kPrintKindReport), 0);
    }
    ScreenLog log("x<F3>");
    try {
      // More than a Linux pipe holds by default, so a command that reads nothing cannot leave it
      // all waiting in the pipe.
      print_text(std::string(100000, 'z'));
      print_end();
      ADD_FAILURE() << "no abort for " << port;
    } catch (const PrintAbort& a) {
      EXPECT_EQ(a.code, 2) << port;
    }
    // Two prompts: x retries and fails again, then F3 aborts.
    EXPECT_EQ(log.count("Printer error...fix it and press any key to continue or QUIT"), 2) << port;
  }
}

TEST_F(PrinterTest, EmptyTextsLeaveATypedAheadKeyForTheNextPrompt) {
  // A printer without set-up and end strings sends nothing for them.
  PrinterDefSpec bare;
  bare.name = "Bare";
  firm_.set_printer(0, bare);
  build();
  ScreenLog log("P~x");
  ASSERT_EQ(select_printer(kPrintKindReport), 0);
  print_text("");
  print_end();
  // The x is still unread, so neither the empty texts nor print_end() took it as a pause key.
  EXPECT_TRUE(key_waiting());
  EXPECT_FALSE(log.saw("Printing paused")) << log.dump();
}

TEST_F(PrinterTest, FaultNamesThePortAndReasonAboveTheUnchangedPrompt) {
  struct Case {
    std::string port;
    std::string reason;
  } cases[] = {
      {firm_.path("gone") + "/report.txt", "No such file or directory"},
      {"/dev/full", "No space left on device"},
      {"|echo no printer office >&2; exit 1", "no printer office"},
  };
  for (const Case& c : cases) {
    build(c.port);
    // A file the port cannot create is a fault as soon as the printer is
    // chosen; the others when the report is sent.
    ScreenLog log("P<F3>");
    try {
      ASSERT_EQ(select_printer(kPrintKindReport), 0);
      print_text(std::string(100000, 'z'));
      print_end();
      ADD_FAILURE() << "no abort for " << c.port;
    } catch (const PrintAbort& a) {
      EXPECT_EQ(a.code, 2);
    }
    std::string screen = log.screens().empty() ? "" : log.screens().back();
    EXPECT_NE(screen.find("\n LPT1: " + c.port + ": " + c.reason + "\n"), std::string::npos) << log.dump();
    EXPECT_NE(screen.find("\n Printer error...fix it and press any key to continue or QUIT"), std::string::npos);
    EXPECT_EQ(screen_row_text(23).find("LPT1"), std::string::npos);  // cleared with the prompt
  }
}

// A print command that has taken the report and goes on running is
// awaited with a message, and QUIT abandons the report; one that then
// fails is a printer fault.
TEST_F(PrinterTest, APrintCommandStillRunningIsAwaitedAndQuitAbandons) {
  build("|cat >/dev/null; sleep 5");
  {
    ScreenLog log("P");
    ASSERT_EQ(select_printer(kPrintKindReport), 0);
  }
  set_print_port(0, "");  // no end string: nothing more is printed to pause
  ScreenLog log("~<F3>");
  auto t0 = std::chrono::steady_clock::now();
  try {
    print_end();
    ADD_FAILURE() << "no abort";
  } catch (const PrintAbort& a) {
    EXPECT_EQ(a.code, 2);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_NE(screen_row_text(24).find("Waiting for the print command to finish"), std::string::npos)
      << screen_row_text(24);
}

TEST_F(PrinterTest, AfterAFaultAndARetryEveryByteArrivesOnceInOrder) {
  // The first print command takes 1000 bytes and ends; the next takes all.
  std::string flag = firm_.path("flag");
  std::string out = firm_.path("out");
  std::string command = "|if [ -e " + flag + " ]; then cat >> " + out + "; else touch " + flag +
                        "; dd bs=1 count=1000 status=none >> " + out + "; fi";
  build(command);
  {
    ScreenLog log("P");
    ASSERT_EQ(select_printer(kPrintKindReport), 0);
  }
  std::string expected = "<SETUP-R>";
  ScreenLog log("xxxx");
  // 20000 lines of 12 bytes make 240000 bytes, far beyond the 1000 the first command takes, so the
  // fault comes in the middle of the stream.
  for (int i = 0; i < 20000; ++i) {
    std::string line = strprintf("line %06d\n", i);
    print_text(line);
    expected += line;
  }
  print_end();
  expected += "<END>";
  EXPECT_EQ(log.count("Printer error...fix it"), 1);
  std::string got = read_file(out);
  EXPECT_EQ(got.size(), expected.size());
  // Compared as a bool so that a mismatch does not print both long strings.
  EXPECT_TRUE(got == expected);
}

// The location is read once before the selection, so a get_location() that still trusted its
// memory would miss the rename made afterwards.
TEST_F(PrinterTest, SelectionForgetsTheRememberedLocation) {
  build();
  ASSERT_EQ(open_files(0), 0);
  ScreenLog log("Px");
  ASSERT_EQ(read_company_info(), 0);
  ASSERT_EQ(get_location(0), 0);
  ASSERT_EQ(select_printer(kPrintKindReport), 0);
  print_end();
  // The area now holds the workstation file again: the next call must read
  // (and so sees the location as another workstation renamed it).
  uint8_t key[2] = {};
  firm_.edit_record("info", std::string_view(reinterpret_cast<char*>(key), sizeof key), [](uint8_t* rec) {
    set_text(rec, location_rec::loc_name, "RENAMED HOME");
    return true;
  });
  ASSERT_EQ(get_location(0), 0);
  EXPECT_EQ(get_text(company_area(), location_rec::loc_name), "RENAMED HOME");
}

}  // namespace
}  // namespace zt
