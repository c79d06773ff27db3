// Argument access, result passing and the function table.
#include "host/extend.h"

#include "host/state.h"

namespace host {

// Reads a call's arguments and dispatches functions by name. The readers fetch items through
// param(), so an absent argument yields a neutral value, not an error. call() finds the function
// in the table kept in detail::state(), runs it on a Frame owning the arguments and returns the
// result left there.
int Frame::parinfo(int n) const {
  if (n == 0) return static_cast<int>(args_.size());
  const Item* item = param(n);
  return item ? item->type_bits() : kNil;
}

const char* Frame::parc(int n) const {
  const Item* item = param(n);
  return item && item->is_text() ? item->str().c_str() : "";
}

std::size_t Frame::parclen(int n) const {
  const Item* item = param(n);
  return item && item->is_text() ? item->str().size() : 0;
}

// The fraction is cut toward zero, so -2.7 gives -2; both bounds are excluded, so -2147483648
// itself gives 0.
long Frame::parni(int n) const {
  const Item* item = param(n);
  if (!item || !item->is_number()) return 0;
  double v = item->num();
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;  // also rejects NaN
  return static_cast<long>(v);
}

bool Frame::parl(int n) const {
  const Item* item = param(n);
  return item && item->log();
}

// The pointer leads into args_, so it must not outlive the Frame.
const Item* Frame::param(int n) const {
  if (n < 1 || static_cast<std::size_t>(n) > args_.size()) return nullptr;
  return &args_[static_cast<std::size_t>(n) - 1];
}

std::size_t element_count(const Item& array) { return array.is_array() ? array.arr().size() : 0; }

// On false, target keeps its old value.
bool element(const Item& array, std::size_t i, int type_mask, Item& target) {
  if (!array.is_array() || i < 1 || i > array.arr().size()) return false;
  const Item& e = array.arr()[i - 1];
  if ((e.type_bits() & type_mask) == 0) return false;
  target = e;
  return true;
}

// Registering a name again replaces its earlier function.
bool register_function(std::string_view name, Function fn) {
  detail::state().functions[std::string(name)] = fn;
  return true;
}

Function find_function(std::string_view name) {
  const auto& functions = detail::state().functions;
  auto it = functions.find(name);
  return it == functions.end() ? nullptr : it->second;
}

Item call(std::string_view name, std::vector<Item> args) {
  Function fn = find_function(name);
  if (!fn) return {};
  Frame frame(std::move(args));
  fn(frame);
  return frame.result();
}

}  // namespace host
