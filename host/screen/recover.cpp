// Error handler, BREAK, public variables and procedure names.
#include "host/screen/recover.h"
#include "host/text.h"

#include <map>

namespace host {
namespace {

// Keeps the current error handler and a table of public variables, and offers the exception-based
// BREAK. raise_error packs an Error into an array for the installed block, whose result becomes
// its own; the default block unpacks the array and throws RuntimeError. A read of an unknown
// variable takes that same path, while break_sequence throws past it to the nearest enclosing
// sequence.
Block default_handler() {
  return [](const std::vector<Item>& args) -> Item {
    Error e;
    if (!args.empty() && args[0].is_array() && args[0].arr().size() >= 5) {
      const Array& a = args[0].arr();
      e.subsystem = a[0].str();
      e.gencode = static_cast<int>(a[1].num());
      e.subcode = static_cast<int>(a[2].num());
      e.description = a[3].str();
      e.operation = a[4].str();
    }
    throw RuntimeError(e);
  };
}

Block& handler() {
  static Block h = default_handler();
  return h;
}

std::map<std::string, Item>& publics() {
  static std::map<std::string, Item> table;
  return table;
}

}  // namespace

// The order of the elements is what default_handler reads back by index, so the two must change
// together.
Item Error::as_item() const {
  return Item::array({Item::text(subsystem), Item::number(gencode), Item::number(subcode),
                      Item::text(description), Item::text(operation)});
}

std::string Error::message() const {
  std::string m = "Error " + subsystem + "/" + std::to_string(subcode) + " " + description;
  if (!operation.empty()) m += ": " + operation;
  return m;
}

Block errorblock() { return handler(); }
Block errorblock(Block h) {
  Block old = handler();
  // An empty block brings back the default, so raise_error has a block to call.
  handler() = h ? std::move(h) : default_handler();
  return old;
}

Item raise_error(const Error& e) {
  Block h = handler();  // a copy: the handler may install another while it runs
  return h({e.as_item()});
}

void break_sequence(Item value) { throw Break{std::move(value)}; }

// Catches Break alone; a RuntimeError passes through. Without a recover function the break just
// ends the body, and a break inside recover goes on to an outer sequence.
void sequence(const std::function<void()>& body, const std::function<void(const Item&)>& recover) {
  try {
    body();
  } catch (const Break& b) {
    if (recover) recover(b.value);
  }
}

Item eval(const Item& block, const std::vector<Item>& args) { return block.eval(args); }
Item eval(const Block& block, const std::vector<Item>& args) {
  return block ? block(args) : Item{};
}

// try_emplace leaves an existing variable with its value; only a new one starts as false.
void public_var(std::string_view name) { publics().try_emplace(ascii_upper(name), Item::logical(false)); }
bool memvar_exists(std::string_view name) { return publics().contains(ascii_upper(name)); }

Item memvar(std::string_view name) {
  auto it = publics().find(ascii_upper(name));
  if (it != publics().end()) return it->second;
  Error e;
  e.gencode = kErrNoVar;
  e.subcode = 1003;
  e.description = "Variable does not exist";
  e.operation = ascii_upper(name);
  // A handler that returns supplies the value of this read; the variable is not created.
  return raise_error(e);
}

void memvar_put(std::string_view name, Item value) { publics()[ascii_upper(name)] = std::move(value); }

Block memvar_block(std::string_view name) {
  // Holds its own copy of the name, since the view may not outlive this call, and looks the
  // variable up afresh at each use.
  return [n = std::string(name)](const std::vector<Item>& args) -> Item {
    if (args.empty()) return memvar(n);
    memvar_put(n, args[0]);
    return args[0];
  };
}

void clear_memvars() { publics().clear(); }

// Parameters are cut off first because they may contain spaces and colons themselves: "void
// host::main_menu(int)" becomes "void host::main_menu", then "main_menu", then "MAIN_MENU".
std::string procname(host::source_location where) {
  std::string_view f = where.function_name();
  std::size_t paren = f.find('(');
  if (paren != std::string_view::npos) f = f.substr(0, paren);
  std::size_t cut = f.find_last_of(" :*&");
  if (cut != std::string_view::npos) f = f.substr(cut + 1);
  return ascii_upper(f);
}

int procline(host::source_location where) { return static_cast<int>(where.line()); }

}  // namespace host
