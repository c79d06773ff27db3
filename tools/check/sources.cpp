// km5 check's account, source by source: the branded values, each file with what became of it,
// the user log's choice, the variable and the arguments, in the order the resolution met them.
#include "tools/check/sources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/dosfile.h"
#include "settings/cfgfile.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "tools/check/entries.h"
#include "tools/check/fates.h"
#include "tools/check/passed_over.h"
#include "tools/check/text_fates.h"
#include "tools/check/user_log.h"

namespace km5tool {
namespace {

// 65504 as "65,504".
std::string with_thousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Lines that end in LF alone, with no CR LF pair anywhere: a file written on Linux.
bool lf_only(const std::string& raw) {
  return raw.find('\n') != std::string::npos && raw.find("\r\n") == std::string::npos;
}

const char* role_name(km5::FileRole role) {
  switch (role) {
    case km5::FileRole::kFirstConfig: return "first";
    case km5::FileRole::kUserConfig: return "user";
    case km5::FileRole::kDefaultConfig: return "default";
    case km5::FileRole::kVariableConfig: return "variable";
    case km5::FileRole::kArgumentConfig: return "argument";
    default: return "user_log";
  }
}

std::string role_words(km5::FileRole role) {
  switch (role) {
    case km5::FileRole::kFirstConfig: return "named by the branded CFGFILE";
    case km5::FileRole::kUserConfig: return "chosen by the user's entry in the user log";
    case km5::FileRole::kDefaultConfig: return "chosen by the user log's DEFAULT entry";
    case km5::FileRole::kVariableConfig: return "named by CFGFILE in the variable";
    case km5::FileRole::kArgumentConfig: return "named by a //CFGFILE argument";
    default: return "named by LOGFILE";
  }
}

// The full name a file was looked for by: the name as the host opens it, from the current
// directory when it is not from the root.
std::string tried_name(const std::string& name) {
  std::error_code failed;
  std::filesystem::path full = std::filesystem::absolute(host::dos_path(name), failed);
  return failed ? host::dos_path(name) : full.lexically_normal().string();
}

// Why a file could not be opened: the rule that passed it over, or the error the file layer gave
// (it refuses a directory with EISDIR and every other file that is not regular, FIFO, device or
// socket, with ENXIO).
void not_opened(const SourceRecord& r, SourceReport& out) {
  if (r.passed) {
    out.status = "passed_over";
    out.detail = passed_over_words(r.passed);
  } else if (r.error == EISDIR) {
    out.status = "not_regular";
    out.detail = "a directory, not a file";
  } else if (r.error == ENXIO) {
    out.status = "not_regular";
    out.detail = "not a regular file";
  } else if (r.error == ENOENT || r.error == ENOTDIR) {
    out.status = "missing";
    out.tried = tried_name(r.name);
    out.detail = "missing (no " + out.tried + ")";
  } else {
    out.status = "cannot_open";
    out.detail = std::string("cannot be opened: ") + std::strerror(r.error);
  }
}

SourceReport config_source(const SourceRecord& r) {
  SourceReport out;
  out.kind = "config";
  out.role = role_name(r.role);
  out.name = r.name;
  file_status(r, out);
  out.detail = role_words(r.role) + ": " + out.detail;
  return out;
}

SourceReport variable_source(const SourceRecord& r) {
  SourceReport out;
  out.kind = "variable";
  out.name = r.name;
  if (r.name.empty()) {
    out.status = "not_set";
    out.detail = "EVAR is not set";
    return out;
  }
  out.status = std::getenv(r.name.c_str()) ? (r.text.empty() ? "empty" : "read") : "not_set";
  out.detail = out.status == "read" ? "named by EVAR" : out.status == "empty" ? "empty" : "not set";
  return out;
}

// The entries of a text, each told as soon as it is judged. group holds the records searched
// together with r (all the arguments; r alone otherwise).
void tell_text_entries(const SourceRecord& r, const std::vector<const SourceRecord*>& group,
                       bool environment_mode, const RunValues& run, Teller& teller) {
  EntryFates fates;
  LineWalk lines(r.line_starts);
  const bool file = r.kind == SourceRecord::kFile;
  EntryReader reader(r.text, environment_mode);
  for (TextEntry e; reader.next(e);) {
    if (file) e.line = lines.line_of(e.start);
    text_entry_fates(r, e, group, run, fates);
    for (const EntryReport& f : fates) teller.entry(f);
  }
}

// The "//" arguments are searched as one group: the first argument that holds a keyword wins.
void tell_arguments(const std::vector<const SourceRecord*>& group, const RunValues& run,
                    const std::vector<std::string>& args, Teller& teller) {
  std::size_t g = 0;
  for (std::size_t a = 1; a < args.size(); ++a) {
    SourceReport s;
    s.kind = "argument";
    s.number = static_cast<int>(a);
    s.name = args[a];
    if (g < group.size() && group[g]->index == static_cast<int>(a)) {
      s.status = "read";
      s.detail = "read";
      teller.source(s);
      tell_text_entries(*group[g++], group, false, run, teller);
    } else {
      s.status = "not_settings";
      s.detail = "not a settings argument: only those that begin with \"//\" are";
      teller.source(s);
    }
  }
}

}  // namespace

void file_status(const SourceRecord& r, SourceReport& out) {
  using km5::FileOutcome;
  out.not_read = r.outcome != FileOutcome::kRead;
  switch (r.outcome) {
    case FileOutcome::kRead:
      out.status = "read";
      out.lines = r.lines;
      out.detail = "read, " + std::to_string(r.lines) + (r.lines == 1 ? " line" : " lines");
      if (lf_only(r.raw)) {
        out.lf_only = true;
        std::size_t n = split_entries(r.text, false).size();
        out.detail += " ending in LF alone, which ends no line for the resolution: it reads " +
                      std::to_string(n) + (n == 1 ? " entry" : " entries") +
                      "; give the lines CR LF ends (unix2dos " + r.name +
                      ", or sed -i 's/$/\\r/' " + r.name + ")";
      }
      return;
    case FileOutcome::kNoName:
      out.status = "no_name";
      out.detail = "no file name";
      return;
    case FileOutcome::kNotOpened: not_opened(r, out); return;
    case FileOutcome::kUnreadable:
      out.status = "unreadable";
      out.detail = std::string("cannot be read: ") + std::strerror(r.error ? r.error : EIO);
      return;
    case FileOutcome::kTooLarge:
      out.status = "too_large";
      out.detail = std::to_string(r.size) + " bytes, over the " +
                   with_thousands(km5::kMaxFileSize) + " that are read: refused whole";
      return;
    case FileOutcome::kNoMemory:
      out.status = "no_memory";
      out.detail = "memory for its text could not be had";
      return;
  }
}

namespace {

SourceReport absent(const char* kind, const char* detail) {
  SourceReport s;
  s.kind = kind;
  s.status = "not_set";
  s.detail = detail;
  return s;
}

// The branded values: the block as it was stored, each set slot an entry.
void tell_branded(const Branded& branded, const RunValues& run, std::vector<std::string>& owned,
                  Teller& teller) {
  SourceReport out;
  out.kind = "branded";
  out.status = "read";
  out.detail = "the block as stored";
  teller.source(out);
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    const BrandedSlot& b = branded[static_cast<std::size_t>(i)];
    if (!b.flag) continue;
    bool is_switch = km5::slot_is_switch(i);
    EntryReport e;
    e.position = i + 1;
    e.slot = i;
    e.keyword = *km5::short_name(i);
    owned.push_back(is_switch        ? e.keyword + " ON"
                    : b.text.empty() ? e.keyword
                                     : e.keyword + "=" + b.text);
    e.text = owned.back();  // owned has room for every slot: it never moves
    e.last = run.first_change(i) == nullptr;
    if (e.last) e.why = number_trouble(i, b.text);
    e.misread = !e.why.empty();
    if (const StoredValue* w = run.first_change(i)) {
      overridden_by(*w, !is_switch && !b.text.empty() && run.text_kept(i, 0), e);
    } else if (i == km5::CFGFILE) {
      e.why = cfgfile_note();
    }
    teller.entry(e);
  }
}

// The sources of the records after the branded values, in the order the resolution met them,
// the "//" arguments as one group where the first of them stands.
void tell_records(const std::vector<SourceRecord>& records, const std::vector<std::string>& args,
                  const RunValues& run, Teller& teller) {
  std::vector<const SourceRecord*> arguments;
  for (const auto& r : records) {
    if (r.kind == SourceRecord::kArgument) arguments.push_back(&r);
  }
  bool arguments_told = false;
  for (const SourceRecord& r : records) {
    const bool file = r.kind == SourceRecord::kFile;
    if (file && r.role == km5::FileRole::kUserLog) {
      tell_user_log(r, run, teller);
    } else if (file || r.kind == SourceRecord::kVariable) {
      const SourceReport s = file ? config_source(r) : variable_source(r);
      teller.source(s);
      if (file || !r.name.empty()) tell_text_entries(r, {&r}, !file, run, teller);
    } else if (!arguments_told) {
      tell_arguments(arguments, run, args, teller);
      arguments_told = true;
    }
  }
  if (!arguments_told) tell_arguments(arguments, run, args, teller);
}

}  // namespace

Summary tell_account(const std::string& block, const Branded& branded,
                     const std::vector<SourceRecord>& records, const std::vector<std::string>& args,
                     AccountSink& sink) {
  sink.begin(block);
  Teller teller(sink);
  const RunValues run(records, branded);
  std::vector<std::string> owned;
  owned.reserve(km5::kSlotCount);
  tell_branded(branded, run, owned, teller);
  auto has = [&](km5::FileRole role) {
    for (const auto& r : records) {
      if (r.kind == SourceRecord::kFile && r.role == role) return true;
    }
    return false;
  };
  if (!has(km5::FileRole::kFirstConfig)) {
    SourceReport first = absent("config", "named by the branded CFGFILE: CFGFILE is not set");
    first.role = "first";
    teller.source(first);
  }
  if (!has(km5::FileRole::kUserLog)) teller.source(absent("user_log", "LOGFILE is not set"));
  tell_records(records, args, run, teller);
  sink.end(teller.summary());
  return teller.summary();
}

}  // namespace km5tool
