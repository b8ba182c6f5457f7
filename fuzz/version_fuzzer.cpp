// The version-record reader on any bytes: as a record block, and as a file searched for one.
// A record found in a file always answers "\" with its fixed part.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/version_info.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte gives the length of a query of our own, taken from the bytes after it.
  const std::size_t queryLength = size > 0 ? std::min<std::size_t>(data[0] % 48, size - 1) : 0;
  const std::string query(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), queryLength);
  const quelbrin::ByteView block(reinterpret_cast<const char*>(data), size);

  quelbrin::Bytes value;
  for (const quelbrin::ByteView subBlock :
       {quelbrin::ByteView("\\"), quelbrin::ByteView("\\VarFileInfo\\Translation"),
        quelbrin::ByteView("\\StringFileInfo\\041103A4\\FileVersion"),
        quelbrin::ByteView("\\\\StringFileInfo\\\\041103a4\\\\\\ProductName"),
        quelbrin::ByteView(query)}) {
    if (!quelbrin::VerQueryValue(block, subBlock, value) && !value.empty())
      Fail("no value, but value not emptied");
  }

  // The same bytes as a file, which is searched for a record.
  const int fd = ::memfd_create("version_fuzzer", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const quelbrin::Bytes read = quelbrin::ReadFileVersionInfo(path);
  if (!read.empty()) {
    if (read.size() > size) Fail("record larger than the file");
    const auto record = std::make_unique<char[]>(read.size());  // exactly its size
    std::memcpy(record.get(), read.data(), read.size());
    const quelbrin::ByteView found(record.get(), read.size());
    if (!quelbrin::VerQueryValue(found, "\\", value) ||
        value.size() != sizeof(quelbrin::FixedFileInfo)) {
      Fail("a record without its fixed part");
    }
    std::uint32_t signature = 0;
    std::memcpy(&signature, value.data(), sizeof signature);
    if (signature != quelbrin::kFixedFileInfoSignature) Fail("fixed part without its signature");
    for (const quelbrin::ByteView subBlock :
         {quelbrin::ByteView("\\VarFileInfo\\Translation"), quelbrin::ByteView(query)}) {
      quelbrin::VerQueryValue(found, subBlock, value);
    }
  }
  ::close(fd);
  return 0;
}
