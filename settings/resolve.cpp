// Settings resolution.
#include "settings/resolve.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/env.h"
#include "settings/cfgfile.h"
#include "settings/refblock.h"
#include "settings/search.h"
#include "settings/store.h"

namespace km5 {
namespace {

// Slots that the EVAR variable and the "//" arguments may not set.
bool outside_may_set(int i) {
  return i != EVAR && i != USERID && i != SERIAL && i != LOGFILE && i != CFGFILE &&
         slot_name(i)[0] != '\0';
}

void read_named_config() {
  if (read_config_file(file_name_of(CFGFILE), false) != PreparedFile::kOpened) clear_flag(CFGFILE);
}

// The EVAR variable's name (cut at its first space) and value; empty when not set.
std::pair<std::string, std::string> evar_variable() {
  if (!slot_flag(EVAR)) return {};
  char* name = slot_text(EVAR);
  if (char* space = std::strchr(name, ' ')) *space = '\0';
  return {name, host::env_value(name)};
}

void apply_environment() {
  auto [name, value] = evar_variable();
  if (value.empty()) return;
  const Source from{Source::kEnvironment, name, 0};
  if (const char* v = search_settings(value.c_str(), "CFGFILE", true)) {
    set_flag(CFGFILE);
    copy_value(CFGFILE, v, 32, false);
    observer().slot_set(CFGFILE, from);
    read_named_config();
  }
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!outside_may_set(i)) continue;
    if (const char* v = search_settings(value.c_str(), slot_name(i), true)) {
      store_from_outside(i, v, from);
    }
  }
}

// The first "//" argument that holds keyword: its value and the argument's index.
const char* search_arguments(const char* keyword, int& index) {
  const std::vector<std::string>& list = host::args();
  for (std::size_t n = 0; n < list.size(); ++n) {
    if (list[n].compare(0, 2, "//") != 0) continue;
    if (const char* v = search_settings(list[n].c_str(), keyword, false)) {
      index = static_cast<int>(n);
      return v;
    }
  }
  return nullptr;
}

void apply_arguments() {
  int index = 0;
  if (const char* v = search_arguments("CFGFILE", index)) {
    store_from_outside(CFGFILE, v, {Source::kArgument, {}, index});
    read_named_config();
  }
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!outside_may_set(i)) continue;
    if (const char* v = search_arguments(slot_name(i), index)) {
      store_from_outside(i, v, {Source::kArgument, {}, index});
    }
  }
}

}  // namespace

void resolve() {
  restore_serial();
  if (slot_flag(CFGFILE) &&
      read_config_file(file_name_of(CFGFILE), true) != PreparedFile::kOpened) {
    clear_flag(CFGFILE);
  }
  if (slot_flag(LOGFILE)) process_user_log();
  apply_environment();
  apply_arguments();
}

}  // namespace km5
