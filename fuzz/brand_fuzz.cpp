// Fuzz target: KM_BRAND on an arbitrary file, served from memory through the system-call seam,
// the write of the file included (in place behind its journal, or by a copy when the file is
// running), with faults planted in any of its calls.
//
// Input: 9 control bytes, then the identifier and the pairs (one per line, KEYWORD=VALUE), then
// "\n%%\n" and the file's bytes (without the separator: no pairs, the shipped identifier).
//   0: 01 plant a genuine block, 02 plant a decoy, 04 keep date and time, 08 three arguments,
//      10 a name that does not exist, 20 a read-only file, 40 owner cannot be kept, 80 faults
//   1: the faultable call that fails (bits 0-5), 40 it comes short, 80 no kernel copy
//   2-4: where the genuine block goes (24 bits, taken modulo the room)
//   5: decoy kind (bits 0-1) and place (bits 2-7, in 64ths of the file)
//   6: header written over the start: 1 MZ, 2 MZ with 700 bytes appended, 3 ELF64, 4 ELF32,
//      5 ELF64 with 700 bytes appended, else the bytes as they are
//   7: the file is grown by this many 512-byte pages of zeros (bits 0-6), 80 the file is running
//   8: 01 the shipped identifier, 02 fourth argument not a logical, 04 pairs not an array,
//      08 identifier not a string, 10 the block as branding left it, 20 copies in 4 KiB chunks,
//      40 set-user-id file, 80 no memory for the work buffer
// Pair lines: "!" an element that is not an array, "!1" an array of one, "!n" a number value.
#include <elf.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brander/brand.h"
#include "brander/pairs.h"
#include "host/extend.h"
#include "host/memory.h"
#include "host/file/sysops.h"
#include "settings/refblock.h"
#include "support/block.h"
#include "support/check.h"
#include "support/memfs.h"
#include "support/replacefs.h"
#include "support/scanmodel.h"

namespace {

using kfuzz::shown;
using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kControl = 9;
constexpr std::size_t kAppended = 700;
constexpr std::size_t kWrittenFrom = km5::kMarkerSize + km5::kUdkNamesAt;

using km5brand::Code;
constexpr int code(Code c) { return static_cast<int>(c); }
constexpr std::size_t kWrittenTo = km5::kMarkerSize + km5::kTableAt;
constexpr struct timespec kTime = {1000000000, 123456789};

// A real directory with a real file, created once: the file layer resolves names and checks
// permissions on the real file system, and reads and writes the contents through the seam.
struct Place {
  std::string dir, path;
};

const Place& place() {
  // Never destroyed: the handler that removes the directory at exit still needs its name.
  static const Place& p = *[] {
    char tmpl[] = "/tmp/kfuzz-brand-XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    if (!made) kfuzz::fail("cannot make a directory for the fuzz file");
    Place* pl = new Place;
    char* real = ::realpath(made, nullptr);
    pl->dir = real;
    std::free(real);
    pl->path = pl->dir + "/PROG.EXE";
    int fd = ::open(pl->path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) kfuzz::fail("cannot make the fuzz file");
    ::close(fd);
    std::atexit([] { std::filesystem::remove_all(place().dir); });
    return pl;
  }();
  return p;
}

km5::Image genuine_block(bool branded) {
  kfuzz::fresh_block(branded ? 1 : 0);
  km5::Image img = kfuzz::current_image();
  km5::reset_block();
  return img;
}

void put(std::string& b, std::size_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

void write_elf(std::string& b, bool is64, std::size_t load) {
  std::size_t header = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  std::size_t entry = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
  if (b.size() < header + entry) b.resize(header + entry);
  std::memcpy(b.data(), ELFMAG, SELFMAG);
  b[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
  b[EI_DATA] = ELFDATA2LSB;
  b[EI_VERSION] = EV_CURRENT;
  put(b, is64 ? 32 : 28, header, is64 ? 8 : 4);  // program header table offset
  put(b, is64 ? 54 : 42, entry, 2);
  put(b, is64 ? 56 : 44, 1, 2);
  put(b, header, PT_LOAD, 4);
  put(b, header + (is64 ? 8 : 4), 0, is64 ? 8 : 4);                  // offset
  put(b, header + (is64 ? 32 : 16), std::min(load, b.size()), is64 ? 8 : 4);  // file size
}

void write_mz(std::string& b, std::size_t image) {
  if (b.size() < 6) b.resize(6);
  image = std::min(image, b.size());
  b[0] = 'M';
  b[1] = 'Z';
  put(b, 2, image % 512, 2);
  put(b, 4, (image + 511) / 512, 2);
}

void plant_decoy(std::string& b, std::uint8_t how, const km5::Image& genuine) {
  km5::Image d = genuine;
  switch (how & 3) {
    case 0: break;  // the marker alone is copied below
    case 1: d[km5::kMarkerSize + km5::kTableAt + 4 * ((how >> 2) % 28)] ^= 0x5A; break;
    case 2: d[km5::kMarkerSize] = 'u'; break;  // a fixed name not in capitals
    case 3: break;                             // a whole block that runs past the image's end
  }
  std::size_t n = (how & 3) == 0 ? km5brand::kMarkerChars : d.size();
  if (b.size() < n) return;
  std::size_t at = (how & 3) == 3 ? b.size() - std::min(b.size(), n / 2 + 1)
                                  : (b.size() - n) * (how >> 2) / 63;
  std::memcpy(b.data() + at, d.data(), std::min(n, b.size() - at));
}

struct Input {
  const std::uint8_t* c = nullptr;
  std::string identifier = "DIREVA";
  std::vector<std::string> pair_lines;
  std::string file;
};

Input parse(const std::uint8_t* data, std::size_t size) {
  Input in;
  in.c = data;
  std::string rest(reinterpret_cast<const char*>(data + kControl), size - kControl);
  std::size_t sep = rest.find("\n%%\n");
  if (sep == std::string::npos) {
    in.file = rest;
  } else {
    auto lines = kfuzz::split(std::string_view(rest).substr(0, sep), "\n");
    in.identifier = std::string(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) in.pair_lines.emplace_back(lines[i]);
    in.file = rest.substr(sep + 4);
  }
  if (data[8] & 0x01) in.identifier = "DIREVA";
  return in;
}

std::string build_file(const Input& in, const km5::Image& genuine) {
  const std::uint8_t* c = in.c;
  std::string b = in.file;
  b.resize(b.size() + 512u * (c[7] & 0x7F), '\0');
  if ((c[0] & 0x01) && b.size() < 2 * km5::kBlockSize) b.resize(2 * km5::kBlockSize, '\0');
  if (c[0] & 0x02) plant_decoy(b, c[5], genuine);
  if (c[0] & 0x01) {
    std::size_t room = b.size() - km5::kBlockSize + 1;
    std::size_t at = (c[2] | c[3] << 8 | c[4] << 16) % room;
    std::memcpy(b.data() + at, genuine.data(), genuine.size());
  }
  switch (c[6]) {
    case 1: write_mz(b, b.size()); break;
    case 2: write_mz(b, b.size() > kAppended ? b.size() - kAppended : 1); break;
    case 3: write_elf(b, true, b.size()); break;
    case 4: write_elf(b, false, b.size()); break;
    case 5: write_elf(b, true, b.size() > kAppended ? b.size() - kAppended : 0); break;
    default: break;
  }
  return b;
}

host::Item pair_items(const std::vector<std::string>& lines) {
  host::Array a;
  for (const std::string& l : lines) {
    if (l == "!") {
      a.push_back(host::Item::text(l));
    } else if (l == "!1") {
      a.push_back(host::Item::array({host::Item::text("F")}));
    } else if (l.rfind("!n", 0) == 0) {
      a.push_back(host::Item::array({host::Item::text(l.substr(2)), host::Item::number(1)}));
    } else {
      std::size_t eq = l.find('=');
      std::string k = l.substr(0, eq), v = eq == std::string::npos ? "" : l.substr(eq + 1);
      a.push_back(host::Item::array({host::Item::text(k), host::Item::text(v)}));
    }
  }
  return host::Item::array(a);
}

// What KM_BRAND must give when no fault fires, and the file it must leave on success.
int expected_code(const Input& in, const std::string& file, std::string& branded) {
  const std::uint8_t* c = in.c;
  if ((c[8] & 0x04) || (c[8] & 0x08)) return code(Code::kBadArguments);
  if (c[0] & 0x30) return code(Code::kCannotOpen);
  if (!(c[0] & 0x08) && (c[8] & 0x02)) return code(Code::kBadArguments);
  Bytes bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  auto end = km5brand::image_end(bytes);
  if (!end) return code(Code::kNotExecutable);
  if (c[8] & 0x80) return code(Code::kNoBuffer);
  const kfuzz::Expected where = kfuzz::expected_location(bytes, *end);
  if (where.code != Code::kOk) return code(where.code);
  const std::optional<std::uint64_t> at = where.offset;
  km5::Image block;
  std::memcpy(block.data(), file.data() + *at, block.size());
  km5brand::Layout layout;
  KF_CHECK(km5brand::check_block(block, &layout), "the model's block is not genuine");
  km5brand::Body body(block.data() + km5::kMarkerSize, km5::kBodySize);
  std::string id = kfuzz::c_text(in.identifier);
  if (id.size() > 10) return code(Code::kWrongIdentifier);
  id.resize(10, ' ');
  if (std::memcmp(body.data() + km5::kUdkNamesAt, id.data(), 10) != 0) return code(Code::kWrongIdentifier);
  km5brand::PairState state;
  const host::Item pairs = pair_items(in.pair_lines);
  for (const host::Item& pair : pairs.arr()) {
    if (!pair.is_array() || pair.arr().size() != 2 || !pair.arr()[0].is_text() ||
        !pair.arr()[1].is_text()) {
      return code(Code::kInvalidPair);
    }
    int rc = km5brand::apply_pair(body, layout, pair.arr()[0].str(), pair.arr()[1].str(), state)
                 .value();
    if (rc) return rc;
  }
  km5brand::finish_pairs(body, state);
  branded = file;
  std::memcpy(branded.data() + *at + kWrittenFrom, block.data() + kWrittenFrom,
              kWrittenTo - kWrittenFrom);
  return code(Code::kOk);
}

std::string context(const std::uint8_t* data, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 200));
  return "input «" + shown(s) + (size > 200 ? "»..." : "»");
}

// The faults and conditions of the file system, from the control bytes.
kfuzz::ReplaceFs::Behaviour behaviour_of(const std::uint8_t* c) {
  kfuzz::ReplaceFs::Behaviour how;
  if (c[0] & 0x80) how.fail_at = c[1] & 0x3F;
  how.fail_short = c[1] & 0x40;
  how.no_kernel_copy = c[1] & 0x80;
  how.copy_chunk = (c[8] & 0x20) ? 4096 : 0;
  how.chown_denied = c[0] & 0x40;
  how.busy = c[7] & 0x80;
  return how;
}

// The file as it stands before the call, placed in the file system.
kfuzz::ReplaceFs::Node place_original(kfuzz::ReplaceFs& fs, const Place& where,
                                      const std::uint8_t* c, const std::string& file) {
  kfuzz::ReplaceFs::Node original;
  original.bytes = file;
  original.mode = (c[0] & 0x20 ? 0444 : 0755) | (c[8] & 0x40 ? S_ISUID : 0);
  original.uid = 1234;
  original.gid = 99;
  original.atime = original.mtime = kTime;
  original.ino = fs.next_ino();
  fs.files()[where.path] = original;
  return original;
}

// KM_BRAND's arguments: the file, the pairs, the identifier and the fourth argument, each of the
// right type or not as the control bytes say.
std::vector<host::Item> arguments_of(const Input& in, const Place& where) {
  const std::uint8_t* c = in.c;
  std::vector<host::Item> args{
      host::Item::text(c[0] & 0x10 ? where.dir + "/NOSUCH.EXE" : where.path),
      c[8] & 0x04 ? host::Item::text("pairs") : pair_items(in.pair_lines),
      c[8] & 0x08 ? host::Item::number(1) : host::Item::text(in.identifier)};
  if (!(c[0] & 0x08)) {
    args.push_back(c[8] & 0x02 ? host::Item::text("T") : host::Item::logical(c[0] & 0x04));
  }
  return args;
}

int brand_through(kfuzz::ReplaceFs& fs, std::vector<host::Item> args, bool no_memory) {
  std::function<bool(std::size_t)> none_left = [](std::size_t) { return true; };
  host::ScopedAllocFailure failing(no_memory ? none_left : nullptr);
  host::ScopedSysOps seam(&fs);
  host::Frame frame(std::move(args));
  return km5brand::brand(frame).value();
}

// The result against the rules' own, a planted fault allowing the codes it can cause.
void check_result(int rc, int expected, const kfuzz::ReplaceFs& fs, const std::string& ctx) {
  static const bool show = std::getenv("KFUZZ_SHOW") != nullptr;  // for looking at seeds
  if (show) std::fprintf(stderr, "result %d, expected %d, fault %d\n", rc, expected, fs.fault_fired());
  if (fs.fault_fired()) {
    // A failed read ends the scan, a failed step of the write ends the branding (as cannot open
    // where the step finds the file cannot be written: its open, the times it must keep); only a
    // short read while copying may be read on from.
    KF_CHECK(rc == code(Code::kCannotOpen) || rc == code(Code::kReadFailed) ||
                 rc == code(Code::kWriteFailed) ||
                 (fs.fault_harmless() && rc == expected),
             "a planted fault gave %d (without it %d): %s", rc, expected, ctx.c_str());
  } else {
    KF_CHECK(rc == expected, "result %d, expected %d: %s", rc, expected, ctx.c_str());
  }
}

// A successful brand: exactly the expected bytes, in place unless the file is running, with the
// file's mode, owner and (when asked) time kept.
void check_branded(const kfuzz::ReplaceFs& fs, const kfuzz::ReplaceFs::Behaviour& how,
                   const kfuzz::ReplaceFs::Node& original, const kfuzz::ReplaceFs::Node& now,
                   const std::string& branded, const std::uint8_t* c, const std::string& ctx) {
  const std::string& file = original.bytes;
  // Only a changed running file is replaced by a copy; any other change is written in place, and
  // a brand that changes no byte writes none.
  const bool changed = branded != file;
  const int renames = changed && how.busy ? 1 : 0;
  KF_CHECK(fs.renames() == renames, "%d renames for one branding (expected %d): %s", fs.renames(),
           renames, ctx.c_str());
  KF_CHECK(changed || fs.written_in_place() == 0, "%zu bytes written, none changed: %s",
           fs.written_in_place(), ctx.c_str());
  KF_CHECK(renames == 1 || now.ino == original.ino, "the file's inode changed: %s", ctx.c_str());
  KF_CHECK(now.bytes.size() == file.size(), "the file's size changed: %s", ctx.c_str());
  for (std::size_t i = 0; i < file.size(); ++i) {
    KF_CHECK(now.bytes[i] == branded[i], "byte %zu is %02X, expected %02X (was %02X): %s", i,
             static_cast<unsigned char>(now.bytes[i]), static_cast<unsigned char>(branded[i]),
             static_cast<unsigned char>(file[i]), ctx.c_str());
  }
  mode_t mode = original.mode & 07777;
  if (how.chown_denied && renames == 1) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  KF_CHECK(now.mode == mode, "mode %o after branding a file of mode %o: %s", now.mode,
           original.mode, ctx.c_str());
  KF_CHECK((how.chown_denied && renames == 1) || (now.uid == original.uid && now.gid == original.gid),
           "owner not kept: %s", ctx.c_str());
  if (c[0] & 0x04 && !(c[0] & 0x08)) {
    KF_CHECK(now.mtime.tv_sec == kTime.tv_sec && now.mtime.tv_nsec == kTime.tv_nsec,
             "modification time not kept: %s", ctx.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControl) return 0;
  const Place& where = place();
  Input in = parse(data, size);
  const std::uint8_t* c = in.c;
  const std::string file = build_file(in, genuine_block(c[8] & 0x10));
  const kfuzz::ReplaceFs::Behaviour how = behaviour_of(c);
  kfuzz::ReplaceFs fs(where.dir, how);
  const kfuzz::ReplaceFs::Node original = place_original(fs, where, c, file);

  const std::size_t live = host::mem_counters().live_blocks;
  kfuzz::DescriptorProbe probe;
  const int rc = brand_through(fs, arguments_of(in, where), c[8] & 0x80);

  const std::string ctx = context(data, size);
  KF_CHECK(rc <= 0 && rc >= -10, "result %d is not a result code: %s", rc, ctx.c_str());
  KF_CHECK(fs.open_handles() == 0, "%zu handle(s) left open (result %d): %s", fs.open_handles(),
           rc, ctx.c_str());
  KF_CHECK(probe.still_free(), "a real descriptor was left open: %s", ctx.c_str());
  KF_CHECK(host::mem_counters().live_blocks == live, "memory left taken (result %d): %s", rc,
           ctx.c_str());
  KF_CHECK(fs.files().size() == 1 && fs.files().count(where.path), "%zu file(s) in the directory "
           "after the call (result %d): %s", fs.files().size(), rc, ctx.c_str());
  const kfuzz::ReplaceFs::Node& now = fs.files()[where.path];

  std::string branded;
  check_result(rc, expected_code(in, file, branded), fs, ctx);
  if (rc != code(Code::kOk)) {
    KF_CHECK(now.bytes == file && fs.renames() == 0, "the file changed although the result is %d: %s",
             rc, ctx.c_str());
    return 0;
  }
  check_branded(fs, how, original, now, branded, c, ctx);
  return 0;
}
