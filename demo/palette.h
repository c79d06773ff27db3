// The demo's palette and last screen row, chosen once by MAIN and shared by its procedures.
#pragma once

#include <string>

namespace direva {

struct Palette {
  std::string cNormal;  // panel labels, menu bar, information page text
  std::string cHilite;  // values, credits, closing message, how-to page text
  std::string cFrame;   // shade, frames, footers, closing prompt
  std::string cTitle;   // the two title rows
  int nLastRow = 24;    // bottom of the framed area and of the viewers
};

const Palette& palette();
// The colour palette when `colour` holds, else the monochrome one; nLastRow from MAXROW().
void set_palette(bool colour);

// "w+/r" on a colour display, "I" otherwise, whatever the palette.
std::string warning_colour();

}  // namespace direva
