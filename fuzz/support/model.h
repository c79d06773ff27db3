// A second, deliberately plain reading of the settings rules (text search, file preparation,
// configuration entries, user log, resolution), worked on a copy of the reference block. The
// fuzz targets run the library and this model side by side and stop where they disagree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "memfs.h"
#include "settings/refblock.h"

namespace kfuzz::model {

const char* search(const char* text, const char* keyword, bool env_mode);
// The prepared text of a file's bytes, all of them and the " ;" after them (the search sees it
// up to its first zero byte).
std::string prepare(const std::string& bytes);

class Block {
 public:
  explicit Block(const km5::Image& image) : image_(image) {}
  const km5::Image& image() const { return image_; }

  const char* name(int i) const;
  char* text(int i);
  std::uint8_t kind(int i) const { return cell(i)[0] & 0x7F; }
  bool flag(int i) const { return cell(i)[0] & 0x80; }
  void set_flag(int i, bool on);

  // Values found by the search, stored by the rules of their source.
  void store_from_config(int i, const char* value);
  void store_from_outside(int i, const char* value);
  void apply_config(const char* prepared, bool first);

  // The lookup's answer for a keyword, and the kind byte it leaves.
  std::optional<std::string> lookup(const char* keyword, std::uint8_t& last_kind) const;

 private:
  const std::uint8_t* cell(int i) const;
  std::uint8_t* cell(int i);
  void copy(int i, const char* value, std::size_t count, bool stop_at_space, bool raise);
  km5::Image image_;
};

// The library's sources as the resolution sees them.
struct World {
  const MemFs* files = nullptr;
  std::vector<std::string> args;
  int fail_allocation = 0;  // the n-th memory block taken fails (0: none)
};

class Resolver {
 public:
  Resolver(Block& block, const World& world) : b_(block), w_(world) {}
  void resolve();
  bool process_user_log();  // false when the log could not be opened

 private:
  enum Status { kOpened, kNotOpened, kNoMemory };
  struct Read {
    Status status;
    std::optional<std::string> text;
  };
  Read read_file(std::string name);
  Status read_config(const std::string& name, bool first);
  std::string slot_file_name(int i);
  const char* search_args(const char* keyword);

  Block& b_;
  const World& w_;
  int allocations_ = 0;
};

}  // namespace kfuzz::model
