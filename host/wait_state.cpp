// The wait-state key reader with a repaint after each handler.
#include "host/wait_state.h"

#include "host/keyboard.h"
#include "host/recover.h"

namespace host::detail {

int wait_key_repainting(std::string_view readvar, std::source_location caller,
                        const std::function<void()>& after_handler) {
  for (;;) {
    int key = inkey(0);
    Block handler = setkey(key);
    if (!handler) return key;
    handler({Item::text(procname(caller)), Item::number(procline(caller)), Item::text(readvar)});
    if (after_handler) after_handler();
  }
}

}  // namespace host::detail
