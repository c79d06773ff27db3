// Configuration files and the user log file: reading a file whole into paragraph memory,
// preparing its text, applying its entries to the slots, and choosing a configuration file for
// the user id.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace km5 {

// Files longer than this are refused, as memory for them could not be had.
inline constexpr std::size_t kMaxFileSize = 65504;

// A file's prepared text in one block of paragraph memory, released when it goes out of scope.
class PreparedFile {
 public:
  enum Status { kOpened, kNotOpened, kNoMemory };

  // Opens name (trailing spaces are not part of it), reads it whole with one read and prepares
  // it. Line starts are kept only when keep_lines is true.
  PreparedFile(std::string name, bool keep_lines);
  ~PreparedFile();
  PreparedFile(const PreparedFile&) = delete;
  PreparedFile& operator=(const PreparedFile&) = delete;

  Status status() const { return status_; }
  // The prepared settings text, or nullptr when the file gave nothing to apply.
  const char* text() const { return usable_ ? text_ : nullptr; }
  const std::string& name() const { return name_; }
  // The line (from 1) of a position in the text; 0 when lines were not kept.
  int line_of(const char* at) const;

 private:
  std::string name_;
  Status status_ = kNotOpened;
  char* text_ = nullptr;
  bool usable_ = false;
  std::vector<std::size_t> line_starts_;
};

// Prepares text in place: n bytes, with room for three more after them.
void prepare_text(char* text, std::size_t n, std::vector<std::size_t>* line_starts);

// Reads the configuration file name and applies its entries; first is true only for the file
// named by the branded CFGFILE.
PreparedFile::Status read_config_file(const std::string& name, bool first);
// Applies a prepared configuration text to the slots.
void apply_config_text(const char* text, bool first, const PreparedFile* from);

// Reads the file named by LOGFILE and reads the configuration file it chooses for the user.
// False when the user log could not be opened.
bool process_user_log();

// A slot text up to its end, without the trailing spaces that names filled to a width carry.
std::string file_name_of(int slot);

}  // namespace km5
