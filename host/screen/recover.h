// Error recovery of the host: run-time errors handed to the error handler (ERRORBLOCK), BREAK
// and recovery sequences as exceptions, public variables created by name, EVAL, and procedure
// names and lines from the call site.
#pragma once

#include <functional>
#include "host/source_location.h"
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/item.h"

namespace host {

// Generic error codes of the host.
inline constexpr int kErrArg = 1, kErrBound = 2, kErrNoVar = 14;

struct Error {
  std::string subsystem = "BASE";
  int gencode = 0;
  int subcode = 0;
  std::string description;
  std::string operation;
  // As the error handler receives it: {subsystem, gencode, subcode, description, operation}.
  Item as_item() const;
  std::string message() const;  // e.g. "Error BASE/1003 Variable does not exist: NOPTION"
};

// What the default error handler throws: the error reached no handler that dealt with it.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(Error e) : std::runtime_error(e.message()), error(std::move(e)) {}
  Error error;
};

// BREAK: leaves the innermost recovery sequence with a value. Deliberately not derived from
// std::exception, so that generic handlers do not swallow it.
struct Break {
  Item value;
};

// The error handler in force, and installing one (returns the previous handler). The default
// handler throws RuntimeError.
Block errorblock();
Block errorblock(Block handler);
// Hands e to the error handler; its result is what the failing operation yields.
Item raise_error(const Error& e);

[[noreturn]] void break_sequence(Item value = {});
// BEGIN SEQUENCE body RECOVER USING v: recover(v) runs when body BREAKs.
void sequence(const std::function<void()>& body,
              const std::function<void(const Item&)>& recover = {});

// EVAL of a code block item (nil for an item that is not a block) or of a Block.
Item eval(const Item& block, const std::vector<Item>& args = {});
Item eval(const Block& block, const std::vector<Item>& args = {});

// Public variables by name (names match without regard to case).
void public_var(std::string_view name);  // creates it with the value false unless it exists
bool memvar_exists(std::string_view name);
// The value; a variable that does not exist is a run-time error (BASE/1003).
Item memvar(std::string_view name);
void memvar_put(std::string_view name, Item value);
// An accessor block of the variable: no argument reads it, one argument assigns it.
Block memvar_block(std::string_view name);
void clear_memvars();

// PROCNAME and PROCLINE of a call site: the bare function name in upper case, its line.
std::string procname(host::source_location where = host::source_location::current());
int procline(host::source_location where = host::source_location::current());

}  // namespace host
