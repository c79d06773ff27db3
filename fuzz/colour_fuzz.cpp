// Fuzz target: the host's colour notation. Input: an attribute byte, then a colour setting in
// force and, after a LF, a colour setting applied over it.
#include <cstdint>
#include <string>

#include "host/screen/colour.h"
#include "support/check.h"

namespace {

using kfuzz::shown;

void check_round_trip(host::Attr a) {
  std::string text = host::format_attr(a);
  auto back = host::parse_pair(text);
  KF_CHECK(back && *back == a, "attribute %02X written as «%s» reads back as %02X", a, text.c_str(),
           back ? *back : 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  check_round_trip(data[0]);
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t eol = rest.find('\n');
  std::string first = rest.substr(0, eol);
  std::string second = eol == std::string::npos ? std::string() : rest.substr(eol + 1);
  const std::string context = "«" + shown(first) + "» then «" + shown(second) + "»";

  if (auto a = host::parse_pair(first)) check_round_trip(*a);
  const host::ColourSetting now = host::apply_colour_setting(host::ColourSetting{}, first);
  const host::ColourSetting next = host::apply_colour_setting(now, second);
  for (const host::ColourSetting* setting : {&now, &next}) {
    for (int i = 0; i < host::kColourEntries; ++i) {
      auto a = host::parse_pair(setting->names[i]);
      KF_CHECK(a && *a == setting->attr[i], "entry %d named «%s» holds %02X: %s", i,
               shown(setting->names[i]).c_str(), setting->attr[i], context.c_str());
    }
  }
  // The text a colour setting gives back sets the same colours again.
  const host::ColourSetting again = host::apply_colour_setting(now, next.text);
  KF_CHECK(again.attr == next.attr && again.names == next.names && again.text == next.text,
           "«%s» given back does not set the same colours: %s", shown(next.text).c_str(),
           context.c_str());
  return 0;
}
