// PROMO and HELP: a text in the viewer over the lower part of the framed area, with a footer on
// the frame's bottom edge; what they cover is put back afterwards.
#include "demo/pages.h"

#include <string>

#include "demo/palette.h"
#include "demo/texts.h"
#include "host/screen/keyboard.h"
#include "host/screen/memoedit.h"
#include "host/screen/screen.h"

namespace direva {
namespace {

constexpr int kTop = 14, kLeft = 2, kRight = 77, kFooterCol = 20;

// Both footers cover columns 20 to 59; the how-to footer blends into the frame edge.
const std::string kPromoFooter = "(\x18\x19 to View   ESC to exit   F1 for Info)";
const std::string kHelpFooter =
    std::string(8, '\xC4') + "(\x18\x19 to View   ESC to exit)" + std::string(6, '\xC4');

void page(const std::string& footer, const std::string& colour, const std::string& text) {
  const Palette& p = palette();
  std::string saved = host::savescreen(kTop, kLeft, p.nLastRow, kRight);
  std::string old_colour = host::setcolor();
  host::setcolor(p.cFrame);
  host::devpos(p.nLastRow - 1, kFooterCol);
  host::devout(footer);
  host::setcolor(colour);
  host::memoedit_view(text, kTop, kLeft, p.nLastRow - 2, kRight);
  host::restscreen(kTop, kLeft, p.nLastRow, kRight, saved);
  host::setcolor(old_colour);
}

}  // namespace

void promo() { page(kPromoFooter, palette().cNormal, promotext()); }

void help() { page(kHelpFooter, palette().cHilite, demotext()); }

void bind_help() {
  host::setkey(host::key::kF1, [](const std::vector<host::Item>&) {
    help();
    return host::Item{};
  });
}

}  // namespace direva
