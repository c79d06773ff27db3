// Labels and values of the settings panel.
#include "demo/panel.h"

#include <string>

#include "demo/stuff.h"
#include "host/item.h"
#include "host/screen.h"
#include "kalimor/settings.h"

namespace direva {
namespace {

constexpr int kFirstRow = 4, kLabelCol = 2;

constexpr std::array<std::string_view, 9> kLabels{
    "      U:        SQUAWK:      SWAPTRACE:        E:          EVAR:            ",
    "   INFO:       CGACURS:      STDERR:           F:        USERID:            ",
    "  XSAFE:       NOALERT:       SWAPK:           X:                           ",
    " NOIDLE:      BADCACHE:        XSEG:        DYNF:       NAMES     VALUES    ",
    " SWAPPATH:                                         UDK1:                    ",
    " TEMPPATH:                                         UDK2:                    ",
    "   SERIAL:                                         UDK3:                    ",
    "  LOGFILE:                                         UDK4:                    ",
    "  CFGFILE:                                         UDK5:                    "};

constexpr std::array<std::string_view, 9> kEditLabels{
    "      U:        SQUAWK:      SWAPTRACE:        E:          EVAR:          ",
    "   INFO:       CGACURS:      STDERR:           F:        USERID:          ",
    "  XSAFE:       NOALERT:       SWAPK:           X:                         ",
    " NOIDLE:      BADCACHE:        XSEG:        DYNF:       NAMES     VALUES  ",
    " SWAPPATH:                                         UDK1:        :         ",
    " TEMPPATH:                                         UDK2:        :         ",
    "   SERIAL:                                         UDK3:        :         ",
    "  LOGFILE:                                         UDK4:        :         ",
    "  CFGFILE:                                         UDK5:        :         "};

void draw_rows(const std::array<std::string_view, 9>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    host::devpos(kFirstRow + static_cast<int>(i), kLabelCol);
    host::devout(rows[i]);
  }
}

std::string fit(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

const std::array<Place, 23> kValuePlaces{{
    {4, 11},  {5, 11},  {6, 11},  {7, 11},                       // U INFO XSAFE NOIDLE
    {8, 13},  {9, 13},  {10, 13}, {11, 13}, {12, 13},            // SWAPPATH .. CFGFILE
    {4, 26},  {5, 26},  {6, 26},  {7, 26},                       // SQUAWK .. BADCACHE
    {4, 42},                                                     // SWAPTRACE
    {5, 39},  {6, 39},  {7, 39},                                 // STDERR SWAPK XSEG
    {4, 52},  {5, 52},  {6, 52},  {7, 52},                       // E F X DYNF
    {4, 67},  {5, 67}}};                                         // EVAR USERID

void draw_labels() { draw_rows(kLabels); }
void draw_edit_labels() { draw_rows(kEditLabels); }

void draw_values() {
  for (std::size_t i = 0; i < kValuePlaces.size(); ++i) {
    host::devpos(kValuePlaces[i].row, kValuePlaces[i].col);
    host::devout(kalimor::value(kStuffKeywords[i]).str());
  }
  for (int n = 0; n < 5; ++n) {
    int slot = 24 + n;
    host::devpos(kUdkRow + n, kUdkNameCol);
    host::devout(fit(kalimor::name(slot).value_or("NULL"), 8) + ": " +
                 fit(kalimor::value(slot).str(), 10));
  }
}

}  // namespace direva
