// Edit table and pair list.
#include "demo/stuff.h"

#include "host/text.h"
#include "kalimor/settings.h"

namespace direva {
namespace {

std::string fit(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

const std::array<const char*, 23> kStuffKeywords{
    "U",      "INFO",    "XSAFE",   "NOIDLE",   "SWAPPATH",  "TEMPPATH", "SERIAL", "LOGFILE",
    "CFGFILE", "SQUAWK", "CGACURS", "NOALERT",  "BADCACHE",  "SWAPTRACE", "STDERR", "SWAPK",
    "XSEG",   "E",       "F",       "X",        "DYNF",      "EVAR",     "USERID"};

std::size_t stuff_width(std::size_t entry) {
  static constexpr std::size_t kWidths[23] = {3,  3, 3, 3, 32, 32, 32, 32, 32, 3, 3, 3,
                                              3,  3, 0, 0, 0,  0,  0,  0,  0,  10, 10};
  return entry < 23 ? kWidths[entry] : 10;
}

Stuff build_stuff() {
  Stuff stuff;
  for (std::size_t i = 0; i < stuff.size(); ++i) {
    if (i < kStuffKeywords.size()) {
      stuff[i].keyword = kStuffKeywords[i];
      stuff[i].value = kalimor::value(kStuffKeywords[i]).str();
    } else {
      int n = static_cast<int>(i + 1);
      stuff[i].keyword = fit(kalimor::name(n).value_or("NULL"), stuff_width(i));
      stuff[i].value = kalimor::value(n).str();
    }
    if (std::size_t w = stuff_width(i)) stuff[i].value = fit(stuff[i].value, w);
  }
  return stuff;
}

void blank_unusable(Stuff& stuff) {
  for (StuffEntry& e : stuff) {
    if (host::drop_trailing_spaces(e.value) == "NULL" ||
        host::drop_trailing_spaces(e.keyword).empty()) {
      e.value.assign(e.value.size(), ' ');
    }
  }
}

host::Item pair_list(const Stuff& stuff) {
  host::Array pairs;
  for (const StuffEntry& e : stuff) {
    std::string keyword(host::drop_trailing_spaces(e.keyword)), value(host::drop_trailing_spaces(e.value));
    if (keyword.empty() || value.empty()) continue;
    pairs.push_back(host::Item::array({host::Item::text(keyword), host::Item::text(value)}));
  }
  return host::Item::array(std::move(pairs));
}

}  // namespace direva
