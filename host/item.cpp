// Item accessors.
#include "host/item.h"

namespace host {

int Item::type_bits() const {
  // The order must match the alternatives of Value, since index() picks the entry. Text passed by
  // reference gives 1 | 32 = 33.
  static constexpr int kBits[] = {kNil, kCharacter, kNumeric, kLogical, kArray, kBlock};
  return kBits[value_.index()] | (by_ref_ ? kByRef : 0);
}

const std::string& Item::str() const {
  static const std::string empty;
  return is_text() ? std::get<std::string>(value_) : empty;
}

Array& Item::arr() const {
  // Cleared at each non-array call, so elements written through it do not last.
  static thread_local Array empty;
  if (!is_array()) {
    empty.clear();
    return empty;
  }
  return *std::get<std::shared_ptr<Array>>(value_);
}

Item Item::eval(const std::vector<Item>& args) const {
  if (!is_block()) return {};
  return (*std::get<std::shared_ptr<Block>>(value_))(args);
}

}  // namespace host
