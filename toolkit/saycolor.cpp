// Coloured item texts, messages and the menu's error hook.
#include "toolkit/saycolor.h"

#include <algorithm>

#include "host/screen/recover.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"

namespace toolkit {

void saycolor(int row, int col, std::string_view text, std::string_view colour) {
  std::string old = host::setcolor(colour);
  std::string plain;
  for (char c : text)
    if (c != kHotMarker) plain += c;
  host::devpos(row, col);
  host::devout(plain);
  std::size_t p = text.find(kHotMarker);
  if (p != std::string_view::npos) {
    // Four times: drop everything up to the first comma; entry 5 and the rest remain.
    std::string_view hot = colour;
    for (int i = 0; i < 4; ++i) {
      std::size_t comma = hot.find(',');
      hot = comma == std::string_view::npos ? std::string_view{} : hot.substr(comma + 1);
    }
    if (!hot.empty()) {
      host::setcolor(hot);
      host::devpos(row, col + static_cast<int>(p));
      host::devout(text.substr(p + 1, 1));
    }
  }
  host::setcolor(old);
}

void saymessage(const std::optional<std::string>& message) {
  int row = host::set_number(host::setting::kMessage);
  if (!message || row == 0) return;
  int col = 0;
  if (host::set_on(host::setting::kMcenter)) {
    long long len = static_cast<long long>(std::min<std::size_t>(message->size(), 1u << 30));
    col = static_cast<int>((host::maxcol() - len) / 2);  // truncates toward zero, as INT does
  }
  host::devpos(row, col);
  host::devout(*message);
}

void recovererr() { host::break_sequence(); }

}  // namespace toolkit
