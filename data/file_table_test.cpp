/*
 * Checks the file table and the file layer on package files built in a directory of their own:
 * where the paths lead, what a busy or missing file does, and that nothing stays open afterwards.
 * A test builds the firm, sets the variables and then opens the table, since the paths are fixed
 * at that moment. Whether a file is really held or released is seen from outside the table, by an
 * exclusive open that fails while another opener has the file. ScreenLog supplies the keys for the
 * prompts and records what was shown.
 */
#include "data/file_table.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "console/console.h"
#include "data/layout.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "data/screen_log_testutil.h"
#include "tests/support/firm_builder.h"
#include "console/program_style.h"
#include "tests/support/program_profiles.h"

namespace zt {
namespace {

using test::FirmBuilder;
using test::ScreenLog;

const char* const kDirVariables[] = {"ZTREST", "ZTDATA", "ZTSURV", "ZTARPT", "ZTXTRA", "ZTINFO", "ZTUSER"};

// TearDown closes whichever table is still open, so a test that stops at a failed assertion does
// not leave its files open for the next one.
class FileTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kDirVariables) unsetenv(v);
    set_program_style(kStylePnsales);
  }
  void TearDown() override {
    close_files();
    for (const char* v : kDirVariables) unsetenv(v);
    set_program_style(kStylePnsales);
  }
  // A firm with every package file.
  void build_firm() {
    // Files left out with omit_file before this call stay left out, so a test can call both in
    // that order.
    firm_.with_defaults();
    ASSERT_TRUE(firm_.build());
  }
  FirmBuilder firm_;
};

// Holds a data file exclusively from a child process until `hold_ms` has
// passed (or until killed); returns the child's pid once it holds it.
pid_t hold_exclusively(const std::string& path, int hold_ms) {
  // The child reports through this pipe after its open, and the parent waits for the answer.
  // Without it a test could reach the file before the child holds it.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    uint8_t pos[kPosBlockSize] = {};
    char key[kKeyBufferSize] = {};
    // Copies one byte less than the buffer, whose zeroes then end the path.
    std::strncpy(key, path.c_str(), sizeof key - 1);
    char owner[1] = {0};
    uint16_t len = 0;
    int status = BTRV(kOpOpen, pos, owner, &len, key, kModeExclusive);
    char answer = status == 0 ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    usleep(static_cast<useconds_t>(hold_ms) * 1000);
    (void)BTRV(kOpClose, pos, owner, &len, key, 0);
    // _exit leaves without running the exit handlers and static destructors that the fork copied
    // from the test program.
    _exit(0);
  }
  // The parent must give up its own writing end. If the child dies without an answer, the read
  // then ends with 0 bytes instead of waiting forever, and the answer stays 'n'.
  close(ready[1]);
  char answer = 'n';
  if (read(ready[0], &answer, 1) != 1) answer = 'n';
  close(ready[0]);
  return answer == 'y' ? pid : -1;
}

// Relies on there being no "/zt/zt1" that can be opened on the machine running the tests. The one
// key answers the prompt below the message.
TEST_F(FileTableTest, WithoutVariablesEveryFileIsUnderSlashZt) {
  EXPECT_EQ(rest_dir(), "/zt");
  EXPECT_EQ(data_dir(), "/zt");
  EXPECT_EQ(info_dir(), "/zt");
  ScreenLog log("x");
  EXPECT_EQ(open_files(0), 1);
  EXPECT_TRUE(log.saw("Error opening /zt/zt1 - ")) << log.dump();
  EXPECT_TRUE(log.saw("Press any key to return to the Main Menu.")) << log.dump();
  for (FileEntry* e : _file) EXPECT_EQ(e, nullptr);
}

// The other fifteen paths point to "/zt", where no files are needed: opening the table opens the
// two case files, and both of these have moved.
TEST_F(FileTableTest, ZtdataAloneMovesTheCaseFilesFoldersAndStatus) {
  build_firm();
  setenv("ZTDATA", firm_.dir().c_str(), 1);
  ASSERT_EQ(open_files(0), 0);
  const char* names[kFileCount] = {"/zt1", "/zt2", "/sur", "/ar", "/fd", "/clrgy", "/docs",
                                   "/cemt", "/hosp", "/todo", "/folders", "/info", "/pnrec",
                                   "/pn", "/pn_fnce", "/tw", "/group", "/vendor", "/status"};
  for (int i = 0; i < kFileCount; ++i) {
    bool moved = i == kFileZt1 || i == kFileZt2 || i == kFileFolders || i == kFileStatus;
    EXPECT_EQ(std::string(_file[i]->path), (moved ? firm_.dir() : std::string("/zt")) + names[i]) << i;
  }
  // Buffers: own ones have the record length, the shared one is common,
  // /folders has none.
  EXPECT_EQ(_file[kFileZt2]->buf_size, 4335);
  // The same address for both files means that reading one replaces the record of the other.
  EXPECT_EQ(_file[kFileAr]->rec_buf, _file[kFileFd]->rec_buf);
  EXPECT_EQ(_file[kFileAr]->buf_size, kSharedBufferSize);
  EXPECT_NE(_file[kFileZt1]->rec_buf, _file[kFileZt2]->rec_buf);
  EXPECT_EQ(_file[kFileFolders]->rec_buf, nullptr);
  close_files();
  for (FileEntry* e : _file) EXPECT_EQ(e, nullptr);
}

TEST_F(FileTableTest, PathLimitIsTwoHundredFiftyFiveCharacters) {
  FileEntry e{};
  EXPECT_TRUE(set_entry_path(&e, "/" + std::string(250, 'd'), "/zt1"));  // 255
  EXPECT_EQ(std::strlen(e.path), 255u);
  // The entry held a good path from the call before; the refusal empties it instead of leaving the
  // old one in place.
  EXPECT_FALSE(set_entry_path(&e, "/" + std::string(251, 'd'), "/zt1"));  // 256
  EXPECT_EQ(e.path[0], '\0');
}

TEST_F(FileTableTest, OverlongPathIsRefusedWholeNeverCut) {
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  std::string long_dir = firm_.dir() + "/" + std::string(260, 'a');
  setenv("ZTARPT", long_dir.c_str(), 1);
  // Succeeds in spite of the overlong directory, because the A/R file is not opened yet. Its
  // refusal comes with the bt_open below.
  ASSERT_EQ(open_files(0), 0);
  FileEntry* ar = _file[kFileAr];
  EXPECT_EQ(entry_path_text(ar), long_dir + "/ar");
  EXPECT_EQ(bt_open(ar, 0), kStatusInvalidFileName);
  EXPECT_EQ(btrv_errno, kStatusInvalidFileName);
  close_files();

  // The case files themselves: the open failure names the refused path.
  setenv("ZTDATA", long_dir.c_str(), 1);
  ScreenLog log("x");
  EXPECT_EQ(open_files(0), 1);
  // The message starts at column 1 of an 80-column row, counted from 0, so 79 characters of it
  // fit.
  std::string shown = ("Error opening " + long_dir).substr(0, 79);
  EXPECT_TRUE(log.saw(shown)) << log.dump();
}

TEST_F(FileTableTest, CloseAfterFailedOpenClosesEverythingQuietly) {
  firm_.with_defaults().omit_file("zt2");
  ASSERT_TRUE(firm_.build());
  setenv("ZTREST", firm_.dir().c_str(), 1);
  // The first key answers the open failure. The second must be left over, which shows that closing
  // the files asked for nothing.
  ScreenLog log("xy");
  EXPECT_EQ(open_files(0), 1);
  EXPECT_TRUE(log.saw("Error opening " + firm_.dir() + "/zt2 - 12")) << log.dump();
  EXPECT_EQ(script_keys_left(), 1);  // no close message waited for a key
  EXPECT_FALSE(log.saw("rror closing"));
  for (FileEntry* e : _file) EXPECT_EQ(e, nullptr);
  // /zt1 really is closed again: an exclusive opener gets it.
  pid_t holder = hold_exclusively(firm_.path("zt1"), 0);
  EXPECT_GT(holder, 0);
  if (holder > 0) waitpid(holder, nullptr, 0);
}

// A table closes its files when it goes away, on any way out of its
// scope; opening a second table closes the first.
TEST_F(FileTableTest, TableThatGoesAwayClosesItsFiles) {
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  {
    FileTable first;
    ASSERT_EQ(first.open(0), 0);
    FileTable second;
    ASSERT_EQ(second.open(0), 0);
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.is_open());
    // This file is opened after the table itself, so the check below covers files opened during
    // the run as well as the two case files.
    ASSERT_EQ(bt_open_for_run(_file[kFileAr], kModeReadOnly), 0);
  }
  for (FileEntry* e : _file) EXPECT_EQ(e, nullptr);
  for (const char* name : {"zt1", "ar"}) {
    // With a hold time of 0 the child opens the file and lets it go at once; getting a pid back
    // proves that no one else had it open.
    pid_t holder = hold_exclusively(firm_.path(name), 0);
    EXPECT_GT(holder, 0) << name;
    if (holder > 0) waitpid(holder, nullptr, 0);
  }
}

// The number in brackets is the file's index in the table, 0 for "/zt1".
TEST_F(FileTableTest, IndexedMessagesNameTheEntry) {
  firm_.with_defaults().omit_file("zt1");
  ASSERT_TRUE(firm_.build());
  setenv("ZTREST", firm_.dir().c_str(), 1);
  set_program_style(kStyleVestrasales);
  ScreenLog log("x");
  EXPECT_EQ(open_files(0), 1);
  EXPECT_TRUE(log.saw("Error opening [0]:" + firm_.dir() + "/zt1 - 12 (file not found).\n")) << log.dump();
}

TEST_F(FileTableTest, PnsalesWaitsOnABusyFileAndQuitFailsTheOpenWith85) {
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  // Twenty seconds is meant to outlast the test, so the file stays busy through both tries; the
  // child is killed at the end.
  pid_t holder = hold_exclusively(firm_.path("zt1"), 20000);
  ASSERT_GT(holder, 0);
  {
    // "x" continues after the first busy message, <F3> quits at the second, and "z" answers the
    // open failure that follows. Hence two busy messages and status 85.
    ScreenLog log("x<F3>z");
    EXPECT_EQ(open_files(0), 1);
    std::string busy = firm_.dir() + "/zt1 busy, press any key to continue or QUIT to abort.";
    EXPECT_EQ(log.count(busy), 2) << log.dump();
    EXPECT_TRUE(log.saw("Error opening " + firm_.dir() + "/zt1 - 85")) << log.dump();
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

TEST_F(FileTableTest, CashadvRetriesWithAStarUntilTheFileIsFree) {
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  set_program_style(kStyleCashadv);
  // The file comes free by itself after 300 ms, during which each failed try writes one star. No
  // keys are scripted, since this style asks nothing.
  pid_t holder = hold_exclusively(firm_.path("zt1"), 300);
  ASSERT_GT(holder, 0);
  ScreenLog log("");
  // The stars appear at the cursor, so placing it here makes row 5 the one to look at.
  set_cursor(5, 0);
  EXPECT_EQ(open_files(0), 0);
  EXPECT_EQ(screen_row_text(5).substr(0, 3), "***");
  waitpid(holder, nullptr, 0);
}

TEST_F(FileTableTest, FileLayerPassesCapacityInAndRecordLengthOnInsert) {
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  ASSERT_EQ(open_files(0), 0);
  FileEntry* ar = _file[kFileAr];
  ASSERT_EQ(bt_open(ar, 0), 0);
  uint8_t key[kKeyBufferSize] = {};
  // A failed read leaves rec_len as the record manager answered it; the
  // insert still stores a whole A/R record.
  EXPECT_EQ(bt_get(ar, key, kOpGetFirst, 0), kStatusEndOfFile);
  ArSpec spec;
  spec.name = "DOE";
  spec.account = "42";
  std::string image = ar_record(spec);
  std::memcpy(ar->rec_buf, image.data(), image.size());
  ASSERT_EQ(bt_insert(ar, key, 0), 0);
  // Cleared so that the text found below can come from the read alone and not from the image
  // copied in for the insert.
  std::memset(ar->rec_buf, 0, kSharedBufferSize);
  ASSERT_EQ(bt_get(ar, key, kOpGetFirst, 0), 0);
  // The read offered the whole shared buffer of 421 bytes; rec_len comes back as the length of the
  // record.
  EXPECT_EQ(ar->rec_len, ar_rec::kLength);
  EXPECT_EQ(get_text(ar->rec_buf, ar_rec::name).substr(0, 4), "DOE ");
  uint32_t pos = bt_getpos(ar);
  EXPECT_NE(pos, 0u);
  std::memset(ar->rec_buf, 0, kSharedBufferSize);
  EXPECT_EQ(bt_getdirect(ar, key, pos, 0), 0);
  EXPECT_EQ(get_text(ar->rec_buf, ar_rec::account_number).substr(0, 2), "42");
  EXPECT_EQ(bt_delete(ar, 0), 0);
  EXPECT_EQ(bt_get(ar, key, kOpGetFirst, 0), kStatusEndOfFile);
  EXPECT_EQ(btrv_errno, kStatusEndOfFile);
}

// Follows one entry through failure, success, a plain close and the closing of the table. The
// exclusive open from outside tells at each stage whether the file is held.
TEST_F(FileTableTest, FileOpenedForTheRunIsHeldUntilCloseFilesAndAFailedOpenIsTriedAgain) {
  firm_.omit_file("ar");
  build_firm();
  setenv("ZTREST", firm_.dir().c_str(), 1);
  ASSERT_EQ(open_files(0), 0);
  FileEntry* ar = _file[kFileAr];
  const std::string path = firm_.path("ar");

  // Missing: every call tries the open and answers its status.
  EXPECT_EQ(bt_open_for_run(ar, kModeNormal), kStatusFileNotFound);
  EXPECT_EQ(bt_open_for_run(ar, kModeNormal), kStatusFileNotFound);
  EXPECT_EQ(btrv_errno, kStatusFileNotFound);
  // The file appears between two tries on the same entry, so the next success shows that the
  // earlier failures left nothing behind that blocks it.
  ASSERT_EQ(create_package_file(path, "ar"), kStatusOk);

  ASSERT_EQ(bt_open_for_run(ar, kModeNormal), kStatusOk);
  ASSERT_EQ(bt_open_for_run(ar, kModeNormal), kStatusOk);
  uint8_t key[kKeyBufferSize] = {};
  EXPECT_EQ(bt_get(ar, key, kOpGetFirst, 0), kStatusEndOfFile) << "held open between the calls";
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusFileInUse);

  // A plain close lets the next call open it again.
  ASSERT_EQ(bt_close(ar), kStatusOk);
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusOk);
  // Had bt_close left the entry marked as held, this call would return 0 without opening anything,
  // and the exclusive open after it would succeed.
  ASSERT_EQ(bt_open_for_run(ar, kModeNormal), kStatusOk);
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusFileInUse);

  close_files();
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusOk);
}

}  // namespace
}  // namespace zt
