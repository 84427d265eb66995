// The baseline of the program benchmarks: starts, copies a file to the printer file with one
// write call, and ends. Usage: talven_write_once SOURCE TARGET
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string data = bytes.str();
  int fd = open(argv[2], O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd < 0) return 1;
  bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  close(fd);
  return ok ? 0 : 1;
}
