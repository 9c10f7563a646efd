// helper: the help program of the package.  The report programs start it
// with their help key (Esc, F1) and two arguments: the number of an
// inherited file descriptor of the shared help block and the block's offset
// in it.  It shows the help page of the program named in the block and
// returns on any key; the caller then redraws its own screen.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/program_catalog.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/help.h"
#include "console/screen.h"
#include "tools/helper/help_pages.h"
#include "util/program_options.h"
#include "util/text.h"

namespace {

constexpr const char* kUsage =
    "helper FD OFFSET\n"
    "\n"
    "Started by the report programs' help key (Esc or F1): FD is an inherited\n"
    "file descriptor of the shared help block, OFFSET the block's offset in\n"
    "it.  Shows the help page of the program that asked; any key returns.\n";

// Exit status when the help block cannot be reached.
constexpr int kNoBlock = 2;

int refuse(const std::string& why) {
  std::fprintf(stderr, "helper: %s\n", why.c_str());
  return kNoBlock;
}

// An unsigned decimal number, as the caller writes it; false otherwise.
bool parse_unsigned(const char* text, unsigned long* value) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtoul(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// The program name in the block: printable characters ended by a zero byte
// within its field, else empty (a damaged or foreign block).
std::string program_in_block(const uint8_t* block) {
  std::string name;
  for (int i = 0; i < zt::kHelpProgramSize; ++i) {
    uint8_t c = block[zt::kHelpProgramOffset + i];
    if (c == 0) return name;
    if (c < 0x21 || c > 0x7E) return "";
    name.push_back(static_cast<char>(c));
  }
  return "";
}

void draw_page(const zt::helper::HelpPage& page) {
  zt::init_video();
  zt::put_text(0, 0, std::string(zt::helper::kPageColumns, ' '), 15);
  zt::put_text(0, 1, page.title, 15);
  int row = 2;
  for (const std::string& line : page.lines) {
    if (row > 23) break;
    zt::put_text(row++, 1, line, 1);
  }
  zt::put_text(24, 0, std::string(zt::helper::kPageColumns, ' '), 4);
  zt::put_text(24, 28, "Press any key to return.", 4);
  zt::set_cursor(24, 52);
}

}  // namespace

int main(int argc, char** argv) {
  zt::answer_standard_options(
      argc, argv, {"helper", nullptr, zt::find_program("helper")->summary, kUsage});
  if (argc != 3) return refuse("usage: helper FD OFFSET (started by the report programs' help key)");
  unsigned long fd = 0, offset = 0;
  if (!parse_unsigned(argv[1], &fd) || fd > 0x7FFFFFFF)
    return refuse(std::string("\"") + argv[1] + "\" is not a file descriptor number");
  if (!parse_unsigned(argv[2], &offset)) return refuse(std::string("\"") + argv[2] + "\" is not an offset");

  struct stat st;
  if (fstat(static_cast<int>(fd), &st) != 0)
    return refuse("no help block: descriptor " + std::to_string(fd) + " is not open (" +
                  std::strerror(errno) + ")");
  if (st.st_size < 0 || offset > static_cast<unsigned long>(st.st_size) ||
      static_cast<unsigned long>(st.st_size) - offset < static_cast<unsigned long>(zt::kHelpBlockSize))
    return refuse("no help block: descriptor " + std::to_string(fd) + " holds " + std::to_string(st.st_size) +
                  " bytes, too few for a block of " + std::to_string(zt::kHelpBlockSize) + " at offset " +
                  std::to_string(offset));

  // The mapping starts on a page boundary; the block lies within it.
  const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  const unsigned long start = offset - offset % page;
  const size_t length = offset - start + zt::kHelpBlockSize;
  void* mem = mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(fd), static_cast<off_t>(start));
  if (mem == MAP_FAILED)
    return refuse("no help block: descriptor " + std::to_string(fd) + " cannot be mapped (" +
                  std::strerror(errno) + ")");
  const std::string program = program_in_block(static_cast<const uint8_t*>(mem) + (offset - start));
  munmap(mem, length);

  if (zt::console_start() != 0) return 1;
  draw_page(zt::helper::help_page(program));
  // One key, read directly: the help key here does not start help again.
  if (zt::ConsoleBackend* b = zt::console_backend()) {
    zt::flush_screen();
    b->read_key();
  }
  zt::program_exit(0);
}
