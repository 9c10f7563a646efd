#include "console/help.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/backend.h"
#include "console/program_style.h"
#include "console/screen.h"
#include "platform/child/child.h"
#include "util/text.h"

namespace zt {

namespace {

constexpr int kBlockOffset = 0;

struct HelpBlock {
  int fd = -1;
  uint8_t* mem = nullptr;
};

// The shared block, made on the first help call and kept for the run.
// Returns 0 or the error number.
int help_block(HelpBlock** out) {
  static HelpBlock block;
  if (block.mem == nullptr) {
    int fd = memfd_create("zt-help", MFD_CLOEXEC);
    if (fd < 0) return errno;
    if (ftruncate(fd, kHelpBlockSize) != 0) {
      int e = errno;
      close(fd);
      return e;
    }
    void* mem = mmap(nullptr, kHelpBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
      int e = errno;
      close(fd);
      return e;
    }
    block.fd = fd;
    block.mem = static_cast<uint8_t*>(mem);
  }
  *out = &block;
  return 0;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The name the help program looks up its page by.
void put_program_name(uint8_t* base) {
  const char* name = program_style().program;
  std::memset(base + kHelpProgramOffset, 0, kHelpProgramSize);
  std::strncpy(reinterpret_cast<char*>(base + kHelpProgramOffset), name, kHelpProgramSize - 1);
}

}  // namespace

void run_help() {
  HelpBlock* block = nullptr;
  int rc = help_block(&block);
  int16_t detail = 0;
  if (rc == 0) {
    uint8_t* base = block->mem + kBlockOffset;
    std::memset(base + kHelpTextOffset, 0, kHelpTextSize);
    put_program_name(base);
    uint16_t context = get16(base + kHelpContextOffset);
    ConsoleBackend* b = console_backend();
    if (b) {
      flush_screen();
      b->suspend();
    }
    int status = 0;
    rc = run_child("helper", {std::to_string(block->fd), std::to_string(kBlockOffset)},
                   block->fd, &status);
    if (b) {
      b->resume();
      mark_screen_dirty();
    }
    if (rc == 0) {
      put16(base + kHelpContextOffset, context);
      return;
    }
    detail = static_cast<int16_t>(get16(base + kHelpDetailOffset));
  }
  // The message must not move the cursor of the field being edited, and
  // once its key is read the prompt it covered comes back whole.
  const bool saved = save_screen() == 0;
  int row, col;
  get_cursor(&row, &col);
  clear_line(22);
  put_text(22, 1,
           strprintf("Error returned from HELP subsystem - %d, %d (helper: %s)", rc, detail,
                     std::strerror(rc)),
           1);
  set_cursor(row, col);
  if (ConsoleBackend* b = console_backend()) {
    flush_screen();
    b->read_key();
  }
  if (saved) {
    restore_screen();
  } else {
    clear_line(22);
    set_cursor(row, col);
  }
}

void reset_help() {
  HelpBlock* block = nullptr;
  if (help_block(&block) == 0) std::memset(block->mem, 0, kHelpBlockSize);
}

}  // namespace zt
