// Settings resolution: the branded values, then the configuration file CFGFILE names, the user
// log, the EVAR variable and the "//" arguments, each source over the ones before it.
#include "settings/resolve.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/env.h"
#include "settings/cfgfile.h"
#include "settings/refblock.h"
#include "settings/search.h"
#include "settings/search_all.h"
#include "settings/store.h"

namespace km5 {
namespace {

void read_named_config(FileRole role) {
  if (read_config_file(file_name_of(CFGFILE), false, role) != PreparedFile::kOpened) {
    clear_flag(CFGFILE);
  }
}

// The EVAR variable's name (cut at its first space) and value; empty when not set.
std::pair<std::string, std::string> evar_variable() {
  if (!slot_flag(EVAR)) {
    observer().variable_read({}, {});
    return {};
  }
  char* name = slot_text(EVAR);
  if (char* space = std::strchr(name, ' ')) *space = '\0';
  std::pair<std::string, std::string> variable{name, host::env_value(name)};
  observer().variable_read(variable.first, variable.second);
  return variable;
}

// Where a found value starts in its text; the empty value of environment mode has no place.
std::size_t offset_in(const char* value, const std::string& text) {
  return value == kEmptyValue ? Source::kNoOffset : static_cast<std::size_t>(value - text.c_str());
}

// The source of a value found in text (the variable's value or an argument) at an entry.
Source source_at(Source::Kind kind, std::string name, int number, const std::string& text,
                 const char* value, const char* entry) {
  return Source{kind, std::move(name), number, offset_in(value, text),
                static_cast<std::size_t>(entry - text.c_str())};
}

// The keywords that the EVAR variable and the "//" arguments are searched for: CFGFILE first,
// which names a file read before the other entries are stored, then the names of the slots they
// may set.
struct Keywords {
  const char* names[kSlotCount + 1];
  int slots[kSlotCount + 1];
  std::size_t count = 0;

  Keywords() {
    names[0] = "CFGFILE";
    slots[count++] = CFGFILE;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
      if (i == CFGFILE || !searched_for(i, Setter::kOutside)) continue;
      names[count] = slot_name(i);
      slots[count++] = i;
    }
  }
};

// The configuration file that CFGFILE names in the EVAR variable or in a "//" argument.
void read_named_config_from(const char* value, const Source& from, bool env_mode) {
  if (!value) return;
  if (env_mode) {
    set_flag(CFGFILE);
    bool cut = copy_value(CFGFILE, value, slot_capacity(CFGFILE), false);
    observer().slot_set(CFGFILE, from);
    observer().value_stored(CFGFILE, from, cut ? Stored::kCut : Stored::kWhole);
  } else {
    store_value(CFGFILE, value, from, Setter::kOutside);
  }
  read_named_config(env_mode ? FileRole::kVariableConfig : FileRole::kArgumentConfig);
}

// One pass over the variable's value finds every keyword.
void apply_environment(const Keywords& k) {
  const std::pair<std::string, std::string> variable = evar_variable();
  const std::string& name = variable.first;
  const std::string& value = variable.second;
  if (value.empty()) return;
  const char* found[kSlotCount + 1];
  const char* entries[kSlotCount + 1];
  search_all(value.c_str(), k.names, k.count, found, true, entries);
  auto from = [&](std::size_t n) {
    return source_at(Source::kEnvironment, name, 0, value, found[n], entries[n]);
  };
  if (found[0]) read_named_config_from(found[0], from(0), true);
  for (std::size_t n = 1; n < k.count; ++n) {
    if (found[n]) store_value(k.slots[n], found[n], from(n), Setter::kOutside);
  }
}

// Each "//" argument is searched once for every keyword; the first argument that holds a
// keyword gives its value.
void apply_arguments(const Keywords& k) {
  const char* first[kSlotCount + 1] = {};
  const char* first_entry[kSlotCount + 1] = {};
  int index[kSlotCount + 1] = {};
  const std::vector<std::string>& list = host::args();
  for (std::size_t a = 0; a < list.size(); ++a) {
    if (list[a].compare(0, 2, "//") != 0) continue;
    observer().argument_read(static_cast<int>(a), list[a]);
    const char* found[kSlotCount + 1];
    const char* entries[kSlotCount + 1];
    search_all(list[a].c_str(), k.names, k.count, found, false, entries);
    for (std::size_t n = 0; n < k.count; ++n) {
      if (!first[n] && found[n]) {
        first[n] = found[n];
        first_entry[n] = entries[n];
        index[n] = static_cast<int>(a);
      }
    }
  }
  auto from = [&](std::size_t n) {
    const std::string& text = list[static_cast<std::size_t>(index[n])];
    return source_at(Source::kArgument, {}, index[n], text, first[n], first_entry[n]);
  };
  if (first[0]) read_named_config_from(first[0], from(0), false);
  for (std::size_t n = 1; n < k.count; ++n) {
    if (first[n]) store_value(k.slots[n], first[n], from(n), Setter::kOutside);
  }
}

}  // namespace

void resolve() {
  restore_serial();
  if (slot_flag(CFGFILE) &&
      read_config_file(file_name_of(CFGFILE), true, FileRole::kFirstConfig) !=
          PreparedFile::kOpened) {
    clear_flag(CFGFILE);
  }
  if (slot_flag(LOGFILE)) process_user_log();
  // A set-id program's variables and arguments are its caller's: they set nothing and name no
  // file to read with the program's rights.
  if (host::secure_execution()) return;
  const Keywords keywords;
  apply_environment(keywords);
  apply_arguments(keywords);
}

}  // namespace km5
