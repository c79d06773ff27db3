// km5 check's account, source by source: the branded values, each file with what became of it,
// the user log's choice, the variable and the arguments, in the order the resolution met them.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "settings/refblock.h"
#include "tools/check_entries.h"
#include "tools/check_fates.h"
#include "tools/check_report.h"

namespace km5tool {
namespace {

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

// Why a file could not be opened, from the error the file layer gave: it refuses a directory
// with EISDIR and every other file that is not regular (FIFO, device, socket) with ENXIO.
void not_opened(const SourceRecord& r, SourceReport& out) {
  if (r.error == EISDIR) {
    out.status = "not_regular";
    out.detail = "a directory, not a file";
  } else if (r.error == ENXIO) {
    out.status = "not_regular";
    out.detail = "not a regular file";
  } else if (r.error == ENOENT || r.error == ENOTDIR) {
    out.status = "missing";
    out.detail = "missing";
  } else {
    out.status = "cannot_open";
    out.detail = std::string("cannot be opened: ") + std::strerror(r.error);
  }
}

// The fates of the entries of a source searched on its own (a file, the variable).
std::vector<EntryReport> own_entry_fates(const SourceRecord& r, const RunValues& run,
                                         bool environment_mode) {
  std::vector<EntryReport> fates;
  std::vector<TextEntry> entries = split_entries(r.text, environment_mode);
  if (r.kind == SourceRecord::kFile) number_lines(entries, r.line_starts);
  fates.reserve(entries.size());
  const std::vector<const SourceRecord*> alone{&r};
  for (const TextEntry& e : entries) text_entry_fates(r, e, alone, run, fates);
  return fates;
}

SourceReport config_source(const SourceRecord& r, const RunValues& run) {
  SourceReport out;
  out.kind = "config";
  out.role = role_name(r.role);
  out.name = r.name;
  file_status(r, out);
  out.detail = role_words(r.role) + ": " + out.detail;
  out.entries = own_entry_fates(r, run, false);
  return out;
}

SourceReport variable_source(const SourceRecord& r, const RunValues& run) {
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
  out.entries = own_entry_fates(r, run, true);
  return out;
}

// The "//" arguments are searched as one group: the first argument that holds a keyword wins.
void argument_sources(const std::vector<const SourceRecord*>& group, const RunValues& run,
                      const std::vector<std::string>& args, std::vector<SourceReport>& out) {
  std::size_t g = 0;
  for (std::size_t a = 1; a < args.size(); ++a) {
    SourceReport s;
    s.kind = "argument";
    s.number = static_cast<int>(a);
    s.name = args[a];
    if (g < group.size() && group[g]->index == static_cast<int>(a)) {
      const SourceRecord& r = *group[g++];
      s.status = "read";
      s.detail = "read";
      for (const TextEntry& e : split_entries(r.text, false)) text_entry_fates(r, e, group, run, s.entries);
    } else {
      s.status = "not_settings";
      s.detail = "not a settings argument: only those that begin with \"//\" are";
    }
    out.push_back(std::move(s));
  }
}

}  // namespace

SourceReport user_log_source(const SourceRecord& r, const RunValues& run);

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
                      "; give the lines CR LF ends (unix2dos " + r.name + ", or sed -i 's/$/\\r/' " +
                      r.name + ")";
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
      out.detail = std::to_string(r.size) + " bytes, over the 65,504 that are read: refused whole";
      return;
    case FileOutcome::kNoMemory:
      out.status = "no_memory";
      out.detail = "memory for its text could not be had";
      return;
  }
}

SourceReport branded_source(const Branded& branded, const RunValues& run, std::vector<std::string>& owned);

namespace {

void count(Report& report) {
  Summary& s = report.summary;
  s = {};
  for (const SourceReport& src : report.sources) {
    ++s.sources;
    if (src.not_read) ++s.files_not_read;
    if (src.lf_only) ++s.files_passed_over;
    for (const EntryReport& e : src.entries) {
      ++s.entries;
      if (e.fate == Fate::kApplied) ++s.applied;
      if (e.fate == Fate::kOverridden) ++s.overridden;
      if (passed_over(e.fate)) ++s.passed_over;
      if (not_needed(e.fate)) ++s.not_needed;
    }
  }
}

SourceReport absent(const char* kind, const char* detail) {
  SourceReport s;
  s.kind = kind;
  s.status = "not_set";
  s.detail = detail;
  return s;
}

}  // namespace

Report build_report(const std::string& block, const Branded& branded,
                    std::vector<SourceRecord> taken, const std::vector<std::string>& args) {
  Report report;
  report.block = block;
  report.records = std::move(taken);
  const std::vector<SourceRecord>& records = report.records;
  const RunValues run(records, branded);
  report.owned.reserve(km5::kSlotCount);
  report.sources.push_back(branded_source(branded, run, report.owned));
  auto has = [&](km5::FileRole role) {
    for (const auto& r : records) {
      if (r.kind == SourceRecord::kFile && r.role == role) return true;
    }
    return false;
  };
  if (!has(km5::FileRole::kFirstConfig)) {
    report.sources.push_back(absent("config", "named by the branded CFGFILE: CFGFILE is not set"));
    report.sources.back().role = "first";
  }
  if (!has(km5::FileRole::kUserLog)) report.sources.push_back(absent("user_log", "LOGFILE is not set"));
  std::vector<const SourceRecord*> arguments;
  for (const auto& r : records) {
    if (r.kind == SourceRecord::kArgument) arguments.push_back(&r);
  }
  bool arguments_done = false;
  for (const auto& r : records) {
    if (r.kind == SourceRecord::kFile) {
      report.sources.push_back(r.role == km5::FileRole::kUserLog ? user_log_source(r, run) : config_source(r, run));
    } else if (r.kind == SourceRecord::kVariable) {
      report.sources.push_back(variable_source(r, run));
    } else if (!arguments_done) {
      argument_sources(arguments, run, args, report.sources);
      arguments_done = true;
    }
  }
  if (!arguments_done) argument_sources(arguments, run, args, report.sources);
  count(report);
  return report;
}

}  // namespace km5tool
