// The Extend interface: how callable functions receive typed arguments and hand back results,
// and the table of functions registered with the host by name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/item.h"

namespace host {

// One call of a callable function: its arguments (numbered from 1) and its result.
class Frame {
 public:
  explicit Frame(std::vector<Item> args) : args_(std::move(args)) {}

  int parinfo(int n) const;          // n = 0: argument count; else type bits (0 when absent)
  const char* parc(int n) const;     // zero-terminated text; "" when not a string
  std::size_t parclen(int n) const;  // length of a string argument
  long parni(int n) const;           // integer value of a numeric argument, 0 otherwise
  bool parl(int n) const;            // true only for a logical argument that is true
  const Item* param(int n) const;    // the argument as a host item, nullptr when absent

  void retc(const char* text, std::size_t length) { result_ = Item::text({text, length}); }
  void retc(std::string_view text) { result_ = Item::text(text); }
  void retni(long n) { result_ = Item::number(static_cast<double>(n)); }
  void retl(bool b) { result_ = Item::logical(b); }
  const Item& result() const { return result_; }

 private:
  std::vector<Item> args_;
  Item result_;
};

// Element access on an array item, as the Extend interface offers it.
std::size_t element_count(const Item& array);
// Copies element i (from 1) into target only when its type bits meet type_mask.
bool element(const Item& array, std::size_t i, int type_mask, Item& target);

using Function = void (*)(Frame&);

// Registers fn under name (upper case, at most 10 characters). Returns true so that it can
// initialise a static.
bool register_function(std::string_view name, Function fn);
Function find_function(std::string_view name);
// Calls a registered function; nil when no function of that name exists.
Item call(std::string_view name, std::vector<Item> args = {});

}  // namespace host
