// Configuration files and the user log file: reading a file whole into paragraph memory,
// preparing its text, applying its entries to the slots, and choosing a configuration file for
// the user id.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/observer.h"

namespace km5 {

// Files longer than this are refused, as memory for them could not be had.
inline constexpr std::size_t kMaxFileSize = 65504;

// A file's prepared text in one block of paragraph memory, released when it goes out of scope.
class PreparedFile {
 public:
  enum Status { kOpened, kNotOpened, kNoMemory };

  // Opens name (trailing spaces are not part of it), reads it whole with one read and prepares
  // it, telling the observer what became of it. Lines are counted only when keep_lines is true.
  PreparedFile(std::string name, FileRole role, bool keep_lines);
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
  FileOutcome read(FileReport& report, bool keep_lines);

  std::string name_;
  Status status_ = kNotOpened;
  char* text_ = nullptr;
  bool usable_ = false;
  bool lines_kept_ = false;
  std::vector<std::size_t> line_starts_;
};

// The lines of a file as a reader of it sees them: a CR LF pair, a lone CR and a lone LF each end
// a line, and a line end at the end of the file starts no further line. Offsets are those of the
// prepared text, where the byte after a CR (made ";") still belongs to the line the CR ends.
class Lines {
 public:
  explicit Lines(std::string_view raw);
  // The line (from 1) of an offset; offsets past the end belong to the last line.
  int line_of(std::size_t offset) const;
  // Lines in the file: 0 for an empty file.
  int count() const { return count_; }
  const std::vector<std::size_t>& starts() const { return starts_; }
  // The line starts themselves, for a holder that keeps them longer than this.
  std::vector<std::size_t> take_starts() && { return std::move(starts_); }

 private:
  std::vector<std::size_t> starts_;  // where lines 2, 3, ... begin
  int count_ = 0;
};

// The line (from 1) of an offset, given where lines 2, 3, ... begin.
int line_at(const std::vector<std::size_t>& line_starts, std::size_t offset);

// Prepares text in place: n bytes, with room for three more after them. line_starts, when given,
// gets where the prepared text's lines begin (after each CR and the byte it turns into ";");
// the lines a reader of the file sees, which --explain names, are Lines'.
void prepare_text(char* text, std::size_t n, std::vector<std::size_t>* line_starts);

// Reads the configuration file name and applies its entries; first is true only for the file
// named by the branded CFGFILE. role says why it is read (for the observer).
PreparedFile::Status read_config_file(const std::string& name, bool first, FileRole role);
inline PreparedFile::Status read_config_file(const std::string& name, bool first) {
  return read_config_file(name, first, first ? FileRole::kFirstConfig : FileRole::kVariableConfig);
}
// Applies a prepared configuration text to the slots.
void apply_config_text(const char* text, bool first, const PreparedFile* from);

// Reads the file named by LOGFILE and reads the configuration file it chooses for the user.
// False when the user log could not be opened.
bool process_user_log();

// A slot text up to its end, without the trailing spaces that names filled to a width carry.
std::string file_name_of(int slot);

}  // namespace km5
