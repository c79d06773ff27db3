// Fuzz target: configuration file preparation and application. Input: a file's bytes.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/memory.h"
#include "host/file/sysops.h"
#include "host/text.h"
#include "settings/cfgfile.h"
#include "support/block.h"
#include "support/check.h"
#include "support/memfs.h"
#include "support/model.h"

namespace {

using kfuzz::shown;

// Feeds one input, taken as a configuration file's bytes, through text preparation, application to
// the settings block and a read through an in-memory file system. Each stage's result is compared
// with an independent model that starts from the same bytes and, for the block, from the same
// image taken beforehand. The block and state are global, so the checks that use them start from a
// fresh block.
constexpr unsigned char kUntouched = 0xA5;

// Prepares the bytes in a buffer of the size the library takes for them and checks the result.
void check_prepare(const std::string& bytes, const std::string& context) {
  const std::size_t n = bytes.size();
  // Rounds n up to a multiple of 16 and adds 16 more, so the three bytes of the ending fit: n = 0
  // gives 16, 16 gives 32 and 17 gives 48.
  const std::size_t taken = ((n + 15) / 16 + 1) * 16;
  auto buffer = std::make_unique<char[]>(taken);
  std::memset(buffer.get(), kUntouched, taken);
  std::memcpy(buffer.get(), bytes.data(), n);
  std::vector<std::size_t> lines;
  km5::prepare_text(buffer.get(), n, &lines);
  const char* t = buffer.get();

  KF_CHECK(t[n] == ' ' && t[n + 1] == ';' && t[n + 2] == '\0', "prepared text not ended by \" ;\": %s",
           context.c_str());
  // The ending takes n to n + 2, so from n + 3 on the fill pattern must survive; a changed byte
  // shows a write past the text.
  for (std::size_t i = n + 3; i < taken; ++i) {
    KF_CHECK(static_cast<unsigned char>(t[i]) == kUntouched, "byte %zu past the text written: %s", i,
             context.c_str());
  }
  for (std::size_t i = 0; i < n; ++i) {
    char c = t[i];
    KF_CHECK(c != '\r' && c != '\t' && c != 26 && !host::is_ascii_lower(c),
             "byte %zu still «%s» after preparing: %s", i, shown(std::string(1, c)).c_str(),
             context.c_str());
  }
  std::string model = kfuzz::model::prepare(bytes);
  KF_CHECK(model == std::string(t, n + 2), "prepared «%s», the rules give «%s»: %s", shown(std::string(t, n + 2)).c_str(),
           shown(model).c_str(), context.c_str());
  KF_CHECK(!lines.empty() && lines[0] == 0, "line starts do not begin at 0: %s", context.c_str());
  // A start may be as high as n + 1, the index of the closing semicolon, and strict growth rules
  // out duplicates.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    KF_CHECK(lines[i] > lines[i - 1] && lines[i] <= n + 1, "line start %zu out of order: %s", i,
             context.c_str());
  }
}

// Applies a prepared copy to a fresh block and compares with the model.
void check_apply(const std::string& bytes, bool first, const std::string& context) {
  // The three spaces are room for the blank, semicolon and NUL that preparation writes from
  // bytes.size() on.
  std::string prepared = bytes + "   ";
  km5::prepare_text(prepared.data(), bytes.size(), nullptr);
  kfuzz::fresh_block(1);
  km5::state().first_query = false;
  const km5::Image before = kfuzz::current_image();
  km5::apply_config_text(prepared.c_str(), first, nullptr);
  kfuzz::check_block(before, first ? "apply (first file)" : "apply");
  kfuzz::model::Block model(before);
  model.apply_config(kfuzz::model::prepare(bytes).c_str(), first);
  kfuzz::compare_block(model.image(), first ? "apply (first file)" : "apply", context);
}

// Reads the bytes as a file through the file layer, with or without memory for them.
void check_read(const std::string& bytes, bool memory, const std::string& context) {
  kfuzz::MemFs fs;
  fs.add({"A.CFG", bytes});
  host::ScopedSysOps seam(&fs);
  kfuzz::fresh_block(0);
  km5::state().first_query = false;
  const km5::Image before = kfuzz::current_image();
  const std::size_t live = host::mem_counters().live_blocks;
  km5::PreparedFile::Status status;
  {
    std::function<bool(std::size_t)> none_left = [](std::size_t) { return true; };
    host::ScopedAllocFailure failing(memory ? nullptr : none_left);
    // The file is stored as A.CFG, so the read succeeds only if lower case and trailing blanks in
    // the name are accepted.
    status = km5::read_config_file("a.cfg  ", false);
  }

  const bool fits = bytes.size() <= km5::kMaxFileSize;
  // A file above kMaxFileSize is expected to give the same status as a failed allocation, even
  // with memory available.
  auto expected = memory && fits ? km5::PreparedFile::kOpened : km5::PreparedFile::kNoMemory;
  KF_CHECK(status == expected, "read gives status %d, expected %d: %s", status, expected,
           context.c_str());
  KF_CHECK(host::mem_counters().live_blocks == live, "memory left taken after a read: %s",
           context.c_str());
  KF_CHECK(fs.open_handles() == 0, "file left open after a read: %s", context.c_str());
  kfuzz::check_block(before, "read");
  kfuzz::model::Block model(before);
  // After a failed read the model stays as it was, so the comparison below demands an unchanged
  // block.
  if (status == km5::PreparedFile::kOpened) model.apply_config(kfuzz::model::prepare(bytes).c_str(), false);
  kfuzz::compare_block(model.image(), "read", context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string context = "file «" + shown(bytes) + "»";
  check_prepare(bytes, context);
  check_apply(bytes, true, context);
  check_apply(bytes, false, context);
  check_read(bytes, true, context);
  check_read(bytes, false, context);
  return 0;
}
