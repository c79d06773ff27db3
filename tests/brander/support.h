// Helpers of the brander tests: files as bytes, the shipped block, synthetic MZ and ELF32
// images, KM_BRAND calls, counting what a call left behind (descriptors, memory, files), and
// starting programs.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "brander/brand.h"
#include "host/extend.h"
#include "host/file/identity.h"
#include "host/memory.h"
#include "settings/refblock.h"
#include "support/bytes.h"

namespace brander_test {

// Whole files are compared by their first difference and digests, never printed.
using testing_support::same_bytes;

using Bytes = std::vector<std::uint8_t>;
using PairList = std::vector<std::pair<std::string, std::string>>;

inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  Bytes b(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return b;
}

inline void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The marker, put together from two pieces so that the test program holds no second copy.
inline std::string marker() { return std::string("KM5REF") + "DATA 5.2"; }

inline std::vector<std::size_t> marker_offsets(const Bytes& b) {
  std::string m = marker();
  std::vector<std::size_t> at;
  for (auto it = b.begin();;) {
    it = std::search(it, b.end(), m.begin(), m.end());
    if (it == b.end()) return at;
    at.push_back(static_cast<std::size_t>(it - b.begin()));
    ++it;
  }
}

// The block as this program ships it (copied from memory at run time).
inline km5::Image shipped_block() {
  km5::reset_block();
  km5::Image img;
  std::memcpy(img.data(), km5::block_bytes(), img.size());
  return img;
}

inline void put_word(Bytes& b, std::size_t at, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A DOS executable whose load image is image_size bytes, with a block at each of the given
// offsets and appended bytes of zero after the image.
inline Bytes mz_file(std::size_t image_size, std::vector<std::size_t> blocks_at,
                     std::size_t appended = 0) {
  Bytes b(image_size + appended, 0);
  b[0] = 'M';
  b[1] = 'Z';
  put_word(b, 2, static_cast<std::uint32_t>(image_size % 512), 2);
  put_word(b, 4, static_cast<std::uint32_t>((image_size + 511) / 512), 2);
  km5::Image block = shipped_block();
  for (std::size_t at : blocks_at) std::memcpy(b.data() + at, block.data(), block.size());
  return b;
}

// The header of a little-endian executable of that class, with one program header after it and
// no section table.
template <class Ehdr, class Phdr>
Ehdr elf_header(unsigned char elf_class) {
  Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = elf_class;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_version = EV_CURRENT;
  eh.e_phoff = sizeof eh;
  eh.e_ehsize = sizeof eh;
  eh.e_phentsize = sizeof(Phdr);
  eh.e_phnum = 1;
  return eh;
}

// A little-endian 32-bit ELF file of file_size bytes with one loadable segment holding the first
// load_size bytes, and a block at block_at.
inline Bytes elf32_file(std::size_t file_size, std::size_t load_size, std::size_t block_at) {
  Bytes b(file_size, 0);
  Elf32_Ehdr eh = elf_header<Elf32_Ehdr, Elf32_Phdr>(ELFCLASS32);
  eh.e_machine = EM_386;
  Elf32_Phdr ph{};
  ph.p_type = PT_LOAD;
  ph.p_offset = 0;
  ph.p_filesz = static_cast<Elf32_Word>(load_size);
  ph.p_memsz = static_cast<Elf32_Word>(load_size);
  std::memcpy(b.data(), &eh, sizeof eh);
  std::memcpy(b.data() + sizeof eh, &ph, sizeof ph);
  km5::Image block = shipped_block();
  std::memcpy(b.data() + block_at, block.data(), block.size());
  return b;
}

inline host::Item pair_items(const PairList& pairs) {
  host::Array a;
  for (const auto& [k, v] : pairs) a.push_back(host::Item::array({host::Item::text(k), host::Item::text(v)}));
  return host::Item::array(a);
}

inline int call_brand(std::vector<host::Item> args) {
  host::Item r = host::call("KM_BRAND", std::move(args));
  return r.is_number() ? static_cast<int>(r.num()) : 999;
}

// The same brand through the C++ entry, for its cause.
inline km5brand::Result brand_result(const std::string& file, const PairList& pairs,
                                     const std::string& id = "DIREVA", bool keep_times = true) {
  std::vector<km5brand::Pair> list;
  for (const auto& [k, v] : pairs) list.push_back({k, v});
  return km5brand::brand_file(file, list, id, keep_times);
}

// A brand through the request, into output ("" for the file itself), with the shipped identifier.
inline km5brand::Result brand_into(const std::string& file, const PairList& pairs,
                                   const std::string& output) {
  std::vector<km5brand::Pair> list;
  for (const auto& [k, v] : pairs) list.push_back({k, v});
  km5brand::Request request;
  request.file = file;
  request.pairs = list;
  request.identifier = "DIREVA";
  request.output = output;
  return km5brand::brand(request);
}

inline int brand(const std::string& file, const PairList& pairs, const std::string& id = "DIREVA",
                 bool keep_times = true) {
  return call_brand({host::Item::text(file), pair_items(pairs), host::Item::text(id),
                     host::Item::logical(keep_times)});
}

inline int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

inline std::vector<std::string> dir_entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The marker offset of the block in the body of a branded file, for reading cells back.
inline const std::uint8_t* body_in(const Bytes& file) {
  auto at = marker_offsets(file);
  return at.empty() ? nullptr : file.data() + at.back() + km5::kMarkerSize;
}

// Starts a program with its output in out_file and its errors in err_file.
inline pid_t start(const std::vector<std::string>& argv, const std::string& out_file = "/dev/null",
                   const std::string& err_file = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The identity the file layer gives the file at path (as a journal records it).
inline host::FileIdentity file_identity(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  host::FileIdentity id = host::identify(fd, st);
  ::close(fd);
  return id;
}

inline int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace brander_test
