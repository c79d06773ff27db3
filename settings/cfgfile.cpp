// Configuration and user log files.
#include "settings/cfgfile.h"

#include <algorithm>
#include <cstring>

#include "host/env.h"
#include "host/files.h"
#include "host/memory.h"
#include "settings/refblock.h"
#include "settings/search_index.h"
#include "settings/store.h"

namespace km5 {
namespace {

// Closes the handle on every path.
struct Handle {
  int fd;
  ~Handle() {
    if (fd >= 0) host::fclose(fd);
  }
};

}  // namespace

std::string file_name_of(int slot) {
  std::string name(slot_text(slot));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

void prepare_text(char* t, std::size_t n, std::vector<std::size_t>* line_starts) {
  if (line_starts) line_starts->assign(1, 0);
  bool comment = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = t[i];
    if (c == '\r') {
      t[i] = ' ';
      comment = false;
      if (i + 1 < n) t[++i] = ';';
      if (line_starts) line_starts->push_back(i + 1);
    } else if (comment || c == '#' || c == '\t' || c == 26) {
      comment = comment || c == '#';
      t[i] = ' ';
    } else if (c >= 'a' && c <= 'z') {
      t[i] = static_cast<char>(c - 32);
    }
  }
  t[n] = ' ';
  t[n + 1] = ';';
  t[n + 2] = '\0';
}

PreparedFile::PreparedFile(std::string name, bool keep_lines) : name_(std::move(name)) {
  name_.erase(name_.find_last_not_of(' ') + 1);
  Handle h{name_.empty() ? -1 : host::fopen(name_, host::OpenMode::kRead)};
  if (h.fd < 0) return;
  status_ = kOpened;
  long long size = host::fseek(h.fd, 0, 2);
  if (size < 0 || host::fseek(h.fd, 0, 0) != 0) return;  // opened, but gives nothing
  if (static_cast<unsigned long long>(size) > kMaxFileSize) {
    status_ = kNoMemory;
    return;
  }
  std::size_t n = static_cast<std::size_t>(size);
  text_ = static_cast<char*>(host::para_alloc((n + 15) / 16 + 1));
  if (!text_) {
    status_ = kNoMemory;
    return;
  }
  if (n > 0 && (host::fread(h.fd, text_, n) != n || host::ferror() != 0)) return;
  prepare_text(text_, n, keep_lines ? &line_starts_ : nullptr);
  usable_ = true;
}

PreparedFile::~PreparedFile() {
  if (text_) host::para_free(text_);
}

int PreparedFile::line_of(const char* at) const {
  if (line_starts_.empty() || !text_) return 0;
  auto offset = static_cast<std::size_t>(at - text_);
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  return static_cast<int>(it - line_starts_.begin());
}

void apply_config_text(const char* text, bool first, const PreparedFile* from) {
  const SearchIndex index(text);  // one pass for all the slot names
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (i == SERIAL || i == CFGFILE) continue;
    if (!first && (i == USERID || i == LOGFILE)) continue;
    const char* value = index.find(slot_name(i));
    if (!value) continue;
    Source source{Source::kConfig, from ? from->name() : std::string(), from ? from->line_of(value) : 0};
    store_from_config(i, value, source);
  }
}

PreparedFile::Status read_config_file(const std::string& name, bool first) {
  PreparedFile file(name, observer().wants_lines());
  if (file.text()) apply_config_text(file.text(), first, &file);
  return file.status();
}

namespace {

// The user id: the USERID variable's value without leading blanks, upper-cased.
std::string user_id() {
  if (!slot_flag(USERID)) return {};
  char* name = slot_text(USERID);
  if (char* space = std::strchr(name, ' ')) *space = '\0';
  std::string value = host::env_value(name);
  std::size_t start = value.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::string id = value.substr(start);
  for (char& c : id) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return id;
}

// Takes an entry's file name into CFGFILE and reads that file.
PreparedFile::Status use_entry(const PreparedFile& log, const char* entry) {
  while (*entry == ' ') ++entry;
  copy_value(CFGFILE, entry, 32, true);
  set_flag(CFGFILE);
  observer().slot_set(CFGFILE, {Source::kUserLog, log.name(), log.line_of(entry)});
  return read_config_file(file_name_of(CFGFILE), false);
}

}  // namespace

bool process_user_log() {
  PreparedFile log(file_name_of(LOGFILE), observer().wants_lines());
  if (log.status() == PreparedFile::kNotOpened) return false;
  if (!log.text()) return true;
  std::string id = user_id();
  const SearchIndex index(log.text());
  const char* entry = id.empty() ? nullptr : index.find(id.c_str());
  bool default_tried = false;
  for (;;) {
    if (entry) {
      PreparedFile::Status s = use_entry(log, entry);
      if (s != PreparedFile::kNotOpened) return true;
      clear_flag(CFGFILE);
      if (default_tried) return true;
    }
    default_tried = true;
    entry = index.find("DEFAULT");
    if (!entry) return true;
  }
}

}  // namespace km5
