// Kalimor's interface for C++ programs: the program's start-up settings (28 slots, filled once
// from the values branded into the executable, configuration files, the user log, the EVAR
// variable and the "//" arguments), where each came from, and the brander that writes new values
// into an executable on disk. Nothing here prints anything. After the resolution value, path,
// name and source may be called from several threads at once; the rest wants one at a time.
//
// A freshly linked program holds the shipped block: EVAR DIREVA, USERID USER, LOGFILE USER.LOG,
// the first user keyword (slot 24) named and holding DIREVA (the brand identifier), every switch
// off and every other slot, CFGFILE included, not set. Configuration files and the user log are
// read by CR LF lines: a lone LF ends no line. kalimor(3) gives the formats.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kalimor/export.h"
#include "kalimor/version.h"

namespace kalimor {

inline constexpr int slot_count = 28;  // slots are numbered 1 to 28

struct Options {
  // Remember which source set each slot last, for source(). Off by default: then the resolution
  // does no book-keeping at all.
  bool sources = false;
  // With sources: also the line of a configuration file or user log, which costs one more pass
  // over each file the resolution reads.
  bool source_lines = false;
};

// What init did.
enum class InitStatus {
  ok,        // the command line and the options are taken, for the first query
  resolved,  // the slots were resolved already (a query ran, or the host started): nothing changed
};

// Gives the library the program's command line. Call it once at the top of main, before any
// query, in a program that does not start through the host run time. It resolves nothing: the
// first query resolves the slots once, with these arguments. A call after that changes nothing
// (no argument, no option, no source record) and says so. argv is read up to argc entries or
// its first nullptr; a null argv or a negative argc gives no arguments at all. A program that
// queries without calling it resolves as if it had been given only its name.
KALIMOR_API InitStatus init(int argc, const char* const* argv, Options options = {});
// For a program that starts through the host run time: asks for sources before the host starts.
// After the resolution it does nothing: sources are recorded as the resolution runs, or not at
// all.
KALIMOR_API void remember_sources(bool with_lines = false);

// A slot's value. kind tells the answers apart that KM5VALUE gives as the texts "NULL", "ON" and
// "OFF": null (no slot of that name, or a slot not set), on (a switch that is on, or a slot set
// without a value), off (a switch that is off), text (a value; it may itself read "ON").
// The text comes without the spaces the brander fills a cell with: trailing spaces are never
// data, and a value of nothing but them is on. KM5VALUE alone keeps them.
struct Value {
  enum class Kind { null, on, off, text };
  Kind kind = Kind::null;
  std::string text;  // the value for Kind::text, empty otherwise

  // "NULL", "ON", "OFF" or the text, as KM5VALUE words its answers.
  KALIMOR_API std::string str() const;
  explicit operator bool() const { return kind != Kind::null; }
  bool operator==(const Value&) const = default;
};

// By keyword, compared case-sensitively with the slot names ("F", "SWAPPATH", a user keyword's
// name), up to its first zero byte; the empty keyword finds the first user keyword without a
// name.
KALIMOR_API Value value(std::string_view keyword);
// By number 1 to 28 (the slot's stored name is the keyword); null for any other number.
KALIMOR_API Value value(int number);
// The slot's name up to its first space ("" for a user keyword without a name); nullopt for a
// number outside 1 to 28.
KALIMOR_API std::optional<std::string> name(int number);

// A slot's value taken as the name of a file or folder (SWAPPATH, TEMPPATH, CFGFILE, LOGFILE, or
// a user keyword that holds one), given as the library opens its own files: values are stored
// in capitals, so /tmp/myapp comes back as /TMP/MYAPP, which a Linux program could not open.
// The name as written when it exists; else "\" as "/" and each component matched in its folder
// regardless of case, the existing one's own spelling given (/tmp/myapp). Past the first
// component that exists in no case the rest stays as stored (/tmp/myapp/NEW), the name under
// which the program may make it. nullopt when the slot holds no text (null, on, off).
KALIMOR_API std::optional<std::string> path(std::string_view keyword);
KALIMOR_API std::optional<std::string> path(int number);

// Which source set a slot last, as km5 query --explain names it.
struct Source {
  enum class Kind {
    unknown,      // sources were not recorded (not asked for before the resolution), or the
                  // number is outside 1 to 28
    branded,      // the value stored in the executable (also when nothing else set it)
    config,       // a configuration file: name, and line (0 unless source_lines)
    user_log,     // the user log line that chose CFGFILE: name, line (0 unless source_lines)
    environment,  // the variable named by EVAR: name
    argument,     // the number-th argument, the program name being 0
  };
  Kind kind = Kind::unknown;
  std::string name;  // file or variable
  int number = 0;    // line or argument index

  // "branded", "cfg:FILE:LINE", "log:FILE:LINE", "env:NAME", "arg:N", or "unknown"; ":LINE"
  // only with source_lines.
  KALIMOR_API std::string str() const;
  bool operator==(const Source&) const = default;
};
// Resolves the slots first if no query has yet.
KALIMOR_API Source source(int number);

// The brander's results, with the codes KM_BRAND returns.
enum class BrandCode : int {
  ok = 0,
  bad_arguments = -1,
  cannot_open = -2,
  not_executable = -3,
  no_memory = -4,
  read_failed = -5,
  no_marker = -6,
  write_failed = -7,
  wrong_identifier = -8,
  user_keywords_full = -9,
  pair_refused = -10,
};

struct BrandResult {
  BrandCode code = BrandCode::ok;
  std::string cause;  // what went wrong, in words; empty on success
  int pair = 0;       // the refused pair, counted from 1; 0 when none

  explicit operator bool() const { return code == BrandCode::ok; }
};

struct Pair {
  std::string keyword;
  std::string value;
};

struct BrandOptions {
  bool keep_times = true;  // keep the file's modification time
  // Take a keyword that names neither a slot nor a user keyword of the file as a new user
  // keyword, as KM_BRAND does. Off by default: such a keyword is refused (pair_refused, the
  // nearest name in the cause), so that a slip such as SWAPATH takes no free entry.
  bool new_keywords = false;
};

// Writes the pairs into the settings block of the executable file, all or nothing; identifier
// must equal the name of the file's first user keyword. A keyword that names neither a slot nor
// a user keyword of the file is refused unless options.new_keywords asks for new user keywords.
// The running program's own settings do not change: branded values count from the next start.
KALIMOR_API BrandResult brand(const std::string& file, std::span<const Pair> pairs,
                              const std::string& identifier, BrandOptions options);
// The same with options.keep_times = keep_times and no new user keywords.
KALIMOR_API BrandResult brand(const std::string& file, std::span<const Pair> pairs,
                              const std::string& identifier, bool keep_times = true);

// Takes the keywords' values out of the file's settings block, with brand's guarantees (all or
// nothing, under its lock and journal): each slot's value goes back to what a freshly linked
// program holds (no value, a switch OFF; EVAR, USERID and LOGFILE their shipped values), and a
// user keyword's entry is freed, the user keywords after it moving down one. A keyword that
// names no slot of the file, and the first user keyword (its name is the identifier), are refused
// with pair_refused; pair is then the keyword's place, counted from 1.
KALIMOR_API BrandResult unset(const std::string& file, std::span<const std::string> keywords,
                              const std::string& identifier, bool keep_times = true);

}  // namespace kalimor
