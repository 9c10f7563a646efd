// The users file: rights and password hashes kept, never a password in
// the clear, private to the desk's user, replaced in one step.
#include "desk/users_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "desk/report_catalog.h"

namespace zt::desk {
namespace {

namespace fs = std::filesystem;

// The process number in the name keeps test programs running at the same time apart. The
// destructor removes the folder even when an ASSERT leaves the test early, so the next test starts
// with an empty one.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("zt_desk_users_" + std::to_string(getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UsersFile, KeepsRightsAndAHashButNoPassword) {
  Folder dir;
  const std::string path = (dir.path / "users").string();
  UsersFile file(path);
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;  // missing: no users
  DeskUser u;
  u.name = "clerk";
  ASSERT_TRUE(parse_report_rights("pnsales,pnmerch", report_names(), &u, &error)) << error;
  ASSERT_TRUE(parse_location_rights("1,3", &u, &error)) << error;
  u.password_hash = hash_password("correct horse");
  file.put(u);
  // The boss keeps the default rights, all reports and all locations, so the file gets both forms:
  // lists and "all".
  DeskUser boss;
  boss.name = "boss";
  boss.admin = true;
  boss.password_hash = hash_password("battery staple");
  file.put(boss);
  ASSERT_TRUE(file.save(&error)) << error;

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = slurp(path);
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
  EXPECT_EQ(text.find("battery staple"), std::string::npos);
  EXPECT_NE(text.find("$argon2id$"), std::string::npos);
  // The new file that save() writes beside the old one must be gone after the rename.
  for (const auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().filename(), "users");

  // A second object reads from the disk, so the checks below see what was saved and not what the
  // first one still holds in memory.
  UsersFile again(path);
  ASSERT_TRUE(again.load(&error)) << error;
  const DeskUser* c = again.find("clerk");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->may_run_report("pnmerch"));
  EXPECT_FALSE(c->may_run_report("arcollect"));
  EXPECT_TRUE(c->may_run_location(3));
  EXPECT_FALSE(c->may_run_location(2));
  EXPECT_FALSE(c->may_run_location(0)) << "all locations needs every location";
  EXPECT_FALSE(c->admin);
  EXPECT_TRUE(verify_password(c->password_hash, "correct horse"));
  EXPECT_FALSE(verify_password(c->password_hash, "correct horsE"));
  EXPECT_TRUE(again.find("boss")->admin);
  EXPECT_TRUE(again.find("boss")->may_run_location(0));
  EXPECT_FALSE(verify_password("", "anything"));
  // Text that is not an Argon2id string matches nothing, not even a password equal to it.
  EXPECT_FALSE(verify_password("plain text", "plain text"));
}

TEST(UsersFile, BadRightsAndNamesAndLinesAreRefused) {
  DeskUser u;
  std::string error;
  // The first part is a known report and the second is not: one bad part refuses the list, and the
  // message must quote it.
  EXPECT_FALSE(parse_report_rights("pnsales,../x", report_names(), &u, &error));
  EXPECT_NE(error.find("../x"), std::string::npos);
  EXPECT_FALSE(parse_location_rights("1,26", &u, &error));
  // The comma at the end leaves an empty second part, which is not a number.
  EXPECT_FALSE(parse_location_rights("1,", &u, &error));
  // The last name has 36 allowed characters and fails on length alone; the others are empty, start
  // with a hyphen or hold a character that is not allowed.
  for (const char* bad : {"", "Admin", "a b", "-x", "a\tb", "a:b", "abcdefghijklmnopqrstuvwxyz0123456789"})
    EXPECT_FALSE(valid_user_name(bad)) << bad;
  EXPECT_TRUE(valid_user_name("mary.jones-2"));

  Folder dir;
  // The first line is good, since load() does not check the form of the hash; the second has one
  // field instead of five. The good user must be dropped along with it.
  std::ofstream(dir.path / "users") << "ok\tall\tall\t-\t$argon2id$x\nbroken line\n";
  UsersFile file((dir.path / "users").string());
  EXPECT_FALSE(file.load(&error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_TRUE(file.users().empty());
}

}  // namespace
}  // namespace zt::desk
