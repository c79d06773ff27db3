// The stored settings as a configuration file that gives the same values when a program reads
// it, and as KM5_NAME='VALUE' lines that a shell can eval whatever bytes they hold.
#include "tools/export.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "settings/slots.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

// Characters a configuration file's reader copies into a cell of this kind; 0 for the kinds it
// only marks set.
std::size_t copied_chars(const SlotView& v) {
  const bool copied = v.kind == km5::kPath || v.kind == km5::kNumber || v.kind == km5::kUdkValue;
  return copied ? km5::capacity(km5::kSlots[static_cast<std::size_t>(v.number - 1)]) : 0;
}

// Bytes the reader's preparation changes or that end a keyword, a value or a line there.
bool changed_or_ending(unsigned char c) {
  return c == ' ' || c == ';' || c == '#' || c == '=' || c == ':' || (c >= 'a' && c <= 'z') ||
         host::is_control_byte(c);
}

bool reads_back(const std::string& text, bool is_name) {
  if (text.starts_with("//")) return false;  // the reader skips "//" as a blank
  for (unsigned char c : text) {
    if (changed_or_ending(c) && (is_name || (c != '=' && c != ':'))) return false;
  }
  return true;
}

// Why the file cannot give the slot its stored value: never_read for what no configuration file
// can carry (a rule of the format, noted in the file as a comment), why for this value or name,
// which is lost (named on standard error). seen holds the names that earlier slots have taken,
// whose entries the reader would give this one.
struct Carry {
  const char* never_read = nullptr;
  const char* why = nullptr;
};

Carry cannot_carry(const SlotView& v, const std::set<std::string>& seen) {
  if (v.number - 1 == km5::SERIAL || v.number - 1 == km5::CFGFILE) {
    return {"the reader never takes it from a configuration file"};
  }
  if (v.name.empty()) return {nullptr, "a user keyword without a name is never found"};
  if (!reads_back(v.name, true)) return {nullptr, "its name cannot be found in a configuration file"};
  if (seen.contains(v.name)) return {nullptr, "an earlier slot has the same name"};
  if (v.is_switch || v.value.empty()) return {};
  if (copied_chars(v) == 0) return {"the reader only marks a slot of its kind set"};
  if (v.value.size() > copied_chars(v)) return {nullptr, "the reader would cut its value"};
  if (!reads_back(v.value, false)) {
    return {nullptr,
            "its value holds a space, \";\", \"#\", a lower-case letter or a control byte, or "
            "begins with \"//\""};
  }
  return {};
}

// Names a slot that cannot be given on standard error; false, for "not given".
bool left_out(const SlotView& v, const char* why) {
  std::fprintf(stderr, "km5: show: slot %d (%s) left out: %s\n", v.number,
               v.name.empty() ? "(free)" : escaped(v.name).c_str(), why);
  return false;
}

// A slot that is not set gives nothing: a reader keeps its own value.
bool has_value(const SlotView& v) { return v.is_switch || v.flag; }

// Hands each slot that is set to give(v, seen), in order, with the names that earlier slots
// hold (set or not: a reader's entry of such a name goes to the earlier slot). give returns
// false for a slot it left out, which makes the status 1.
template <class Give>
int each_set_slot(const std::vector<SlotView>& views, Give give) {
  int status = 0;
  std::set<std::string> seen;
  for (const SlotView& v : views) {
    if (has_value(v) && !give(v, seen)) status = 1;
    if (!v.name.empty()) seen.insert(v.name);
  }
  return status;
}

// Every name the shell lines set is the slot's name under this prefix, which no shell, loader
// or common program acts on, so the block cannot steer the shell that evals the lines (PS0,
// PATH, IFS, BASH_ENV, LD_PRELOAD, ...) nor replace the user's own variables (EVAR's, for one).
constexpr std::string_view kShellPrefix = "KM5_";

// The slot names a shell name can carry unchanged behind the prefix: letters, digits and "_".
bool fits_shell_name(const std::string& name) {
  for (char c : name) {
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

// Single quotes hold every byte but the quote itself, which closes, is escaped, and reopens.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int print_cfg(const std::string& file, const std::vector<SlotView>& views) {
  std::printf("# Settings stored in %s, written by km5 show --format cfg.\r\n"
              "# USERID and LOGFILE count only in the file that CFGFILE names.\r\n",
              escaped(file).c_str());
  return each_set_slot(views, [](const SlotView& v, const std::set<std::string>& seen) {
    const Carry carry = cannot_carry(v, seen);
    if (carry.never_read) {
      std::printf("# %s=%s: %s\r\n", escaped(v.name).c_str(), escaped(v.value).c_str(),
                  carry.never_read);
    } else if (carry.why) {
      return left_out(v, carry.why);
    } else if (v.is_switch) {
      std::printf("%s%s\r\n", v.name.c_str(), v.flag ? "" : " OFF");
    } else {
      std::printf("%s%s%s\r\n", v.name.c_str(), v.value.empty() ? "" : "=", v.value.c_str());
    }
    return true;
  });
}

int print_shell(const std::vector<SlotView>& views) {
  return each_set_slot(views, [](const SlotView& v, const std::set<std::string>& seen) {
    if (v.name.empty()) return left_out(v, "a user keyword without a name has no name to give");
    if (!fits_shell_name(v.name)) {
      return left_out(v, "its name holds a byte other than a letter, a digit or \"_\"");
    }
    if (seen.contains(v.name)) return left_out(v, "an earlier slot has the same name");
    std::printf("%.*s%s=%s\n", static_cast<int>(kShellPrefix.size()), kShellPrefix.data(),
                v.name.c_str(),
                v.is_switch ? (v.flag ? "ON" : "OFF") : shell_quoted(v.value).c_str());
    return true;
  });
}

}  // namespace km5tool
