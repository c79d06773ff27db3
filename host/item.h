// Values of the host language as the Extend interface passes them: nil, text, number, logical,
// array (shared, as host arrays are references) and code block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

class Item;
using Array = std::vector<Item>;
using Block = std::function<Item(const std::vector<Item>&)>;

// Type bits as the Extend interface reports them.
enum TypeBits : int {
  kNil = 0,
  kCharacter = 1,
  kNumeric = 2,
  kLogical = 4,
  kByRef = 32,
  kArray = 512,
  kBlock = 4096,
};

class Item {
 public:
  Item() = default;
  static Item text(std::string_view s) { return Item(Value(std::string(s))); }
  static Item number(double n) { return Item(Value(n)); }
  static Item logical(bool b) { return Item(Value(b)); }
  static Item array(Array elements = {}) {
    return Item(Value(std::make_shared<Array>(std::move(elements))));
  }
  static Item block(Block fn) { return Item(Value(std::make_shared<Block>(std::move(fn)))); }

  int type_bits() const;  // one of TypeBits, plus kByRef when passed by reference
  bool is_nil() const { return value_.index() == 0; }
  bool is_text() const { return value_.index() == 1; }
  bool is_number() const { return value_.index() == 2; }
  bool is_logical() const { return value_.index() == 3; }
  bool is_array() const { return value_.index() == 4; }
  bool is_block() const { return value_.index() == 5; }

  // Accessors give a neutral value when the type differs, as the host does.
  const std::string& str() const;
  double num() const { return is_number() ? std::get<double>(value_) : 0.0; }
  bool log() const { return is_logical() && std::get<bool>(value_); }
  Array& arr() const;  // the shared elements; an empty array for non-arrays
  Item eval(const std::vector<Item>& args = {}) const;  // nil for non-blocks

  Item& by_ref(bool on = true) {
    by_ref_ = on;
    return *this;
  }

 private:
  using Value = std::variant<std::monostate, std::string, double, bool, std::shared_ptr<Array>,
                             std::shared_ptr<Block>>;
  explicit Item(Value v) : value_(std::move(v)) {}
  Value value_;
  bool by_ref_ = false;
};

}  // namespace host
