// Labels and values of the settings panel.
#include "demo/panel.h"

#include <string>

#include "demo/fields.h"
#include "host/item.h"
#include "host/screen/screen.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "settings/query.h"

namespace direva {
namespace {

// Nine rows of 76 characters from here reach row 12 and column 77, inside the frame's sides at
// columns 1 and 78.
constexpr int kFirstRow = 4, kLabelCol = 2;

// Label positions have to agree with kFields: "SQUAWK:" ends at index 22, which is screen column
// 24, and its value starts at 26. Text moved here needs its place moved there.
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

// The user keywords' colons are part of this text, because the form has separate fields for name
// and value, at columns 58 and 68; on the panel draw_values writes the colon.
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

// Draws in whatever colour is current. The blanks in a row overwrite values already shown, so
// labels go out before values.
void draw_rows(const std::array<std::string_view, 9>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    host::devpos(kFirstRow + static_cast<int>(i), kLabelCol);
    host::devout(rows[i]);
  }
}

}  // namespace

void draw_labels() { draw_rows(kLabels); }
void draw_edit_labels() { draw_rows(kEditLabels); }

void draw_values() {
  for (const Field& f : kFields) {
    if (is_user_keyword(f)) {
      // A user keyword's name can be changed by an edit, so it is asked for by number; the fixed
      // slots below go by their table name.
      int slot = slot_number(f);
      host::devpos(f.name_at.row, f.name_at.col);
      // One string of 8 + 2 + 10 = 20 columns fills 58 to 77 and puts the value at 68, as kFields
      // has it. A slot without a name shows NULL.
      host::devout(host::fit_width(kalimor::name(slot).value_or("NULL"), kUdkShownName) + ": " +
                   host::fit_width(km5::value_of(slot), kUdkShownValue));
    } else {
      host::devpos(f.at.row, f.at.col);
      host::devout(km5::value_of(km5::kSlots[f.slot].name));
    }
  }
}

}  // namespace direva
