// The light-bar menu with hot letters.
#include "toolkit/menu.h"

#include <algorithm>
#include <cmath>

#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"
#include "host/state.h"
#include "host/text.h"
#include "toolkit/saycolor.h"

namespace toolkit {
namespace {

struct Prompt {
  int row, col;
  std::string text;
  std::string hot;  // the lower-cased character after the first tilde, or empty
  std::optional<std::string> message;
  std::string colour;  // the colour setting in force when the item was declared
};

// Items declared by XM_PROMPT and not yet taken by XM_MENU: the toolkit's only state, put back
// with the rest of the process by host::reset_for_tests.
std::vector<Prompt>& pending() {
  static std::vector<Prompt> list;
  return list;
}
const bool reset_registered = host::add_reset([] { pending().clear(); });

// Entry 2 and its comma: the highlight keeps the hot letter in the highlight colour.
std::string highlight_colour(std::string_view setting) {
  std::size_t comma = setting.find(',');
  if (comma != std::string_view::npos) setting.remove_prefix(comma + 1);
  comma = setting.find(',');
  return comma == std::string_view::npos ? std::string{} : std::string(setting.substr(0, comma + 1));
}

// The probe: reading a variable that does not exist creates it as a public variable. The
// previous error handler is back in place however the probe ends.
void probe(const host::Block& accessor, std::string_view var_name) {
  struct Restore {
    host::Block previous;
    ~Restore() { host::errorblock(previous); }
  } restore{host::errorblock([](const std::vector<host::Item>&) -> host::Item { recovererr(); })};
  host::sequence([&] { host::eval(accessor); }, [&](const host::Item&) { host::public_var(var_name); });
}

int initial_choice(const host::Item& v, int count) {
  if (!v.is_number() || !std::isfinite(v.num())) return 1;
  double n = std::trunc(v.num());
  return n < 1 || n > count ? 1 : static_cast<int>(n);
}

void draw_plain(const Prompt& p) {
  saycolor(p.row, p.col, p.text, p.colour);
  if (p.message) saymessage(std::string(p.message->size(), ' '));
}

// Where the light bar stands: the current item (0 once the menu ends) and, when it has ended,
// the item chosen (0 for none).
struct Step {
  int current;
  int result;
};

void draw_highlighted(const Prompt& p) {
  saycolor(p.row, p.col, p.text, highlight_colour(p.colour));
  saymessage(p.message);
}

// The item whose hot letter the key is, or 0.
int hot_item(const std::vector<Prompt>& items, int key) {
  if (key < 32 || key > 127) return 0;
  std::string wanted(1, host::ascii_lower(static_cast<char>(key)));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].hot == wanted) return static_cast<int>(i) + 1;
  }
  return 0;
}

// What a key that no SETKEY handler takes does to the light bar.
Step after_key(int key, int current, const std::vector<Prompt>& items,
               const std::optional<std::vector<int>>& exit_keys) {
  const int count = static_cast<int>(items.size());
  const bool wrap = host::set_on(host::setting::kWrap);
  auto ends = [](int chosen) { return Step{0, chosen}; };
  if (exit_keys && std::find(exit_keys->begin(), exit_keys->end(), key) != exit_keys->end()) {
    return ends(current);
  }
  switch (key) {
    case host::key::kEnter:
    case host::key::kPgUp:
    case host::key::kPgDn: return ends(current);
    case host::key::kEsc: return ends(0);
    case host::key::kUp:
    case host::key::kLeft: return {current > 1 ? current - 1 : wrap ? count : 1, 0};
    case host::key::kDown:
    case host::key::kRight: return {current < count ? current + 1 : wrap ? 1 : count, 0};
    case host::key::kHome: return {1, 0};
    case host::key::kEnd: return {count, 0};
  }
  if (int hot = hot_item(items, key)) return ends(hot);
  return {current, 0};
}

}  // namespace

void xm_prompt(int row, int col, std::string_view text, std::optional<std::string> message) {
  Prompt p{row, col, std::string(text), {}, std::move(message), host::setcolor()};
  std::size_t at = text.find(kHotMarker);
  if (at != std::string_view::npos && at + 1 < text.size()) {
    p.hot = std::string(1, host::ascii_lower(text[at + 1]));
  }
  pending().push_back(p);
  saycolor(row, col, text, p.colour);
}

int xm_menu(const host::Block& accessor, std::string_view var_name,
            const std::optional<std::vector<int>>& exit_keys, host::source_location caller) {
  std::vector<Prompt> items = std::move(pending());
  pending() = {};
  if (items.empty()) return 0;

  probe(accessor, var_name);
  Step at{initial_choice(host::eval(accessor), static_cast<int>(items.size())), 0};
  int last_drawn = 0;
  while (at.current > 0) {
    if (at.current != last_drawn) {
      draw_highlighted(items[at.current - 1]);
      last_drawn = at.current;
    }
    const Prompt& p = items[at.current - 1];
    host::setpos(p.row, p.col);
    int key = host::inkey(0);
    if (host::Block handler = host::setkey(key)) {
      host::eval(accessor, {host::Item::number(at.current)});
      host::eval(handler, {host::Item::text(host::procname(caller)),
                           host::Item::number(host::procline(caller))});
    } else {
      at = after_key(key, at.current, items, exit_keys);
    }
    if (at.current != last_drawn) draw_plain(items[last_drawn - 1]);
  }
  return at.result;
}

}  // namespace toolkit
