// Stands in for the help program in tests (installed as "helper" on a test
// PATH): maps the help block from the inherited descriptor, logs what it
// found to $ZT_FAKEHELPER_LOG, then scribbles on the block as a help
// program may.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int fd = std::atoi(argv[1]);
  long offset = std::atol(argv[2]);
  void* mem = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) return 2;
  unsigned char* block = static_cast<unsigned char*>(mem) + offset;
  int zeros = 1;
  for (int i = 21; i < 21 + 81; ++i)
    if (block[i] != 0) zeros = 0;
  unsigned context = block[0] | (block[1] << 8);
  if (const char* path = std::getenv("ZT_FAKEHELPER_LOG")) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "offset=%ld context=%u zeros=%d\n", offset, context, zeros);
      std::fclose(f);
    }
  }
  block[0] = 77;  // a context of its own
  block[2] = 9;   // a detail code
  std::memset(block + 21, 'x', 81);
  return 0;
}
