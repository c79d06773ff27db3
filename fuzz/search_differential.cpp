// Differential fuzz target: the search for many keywords at once must give, for every keyword,
// exactly what the plain settings text search gives (the same position or none), both on the
// text as it comes and on the text prepared as a configuration file is.
// Input: the text, a zero byte, then keywords separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/cfgfile.h"
#include "settings/search.h"
#include "settings/search_all.h"

namespace {

void compare(const char* text, const std::vector<std::string>& keywords) {
  std::vector<const char*> list, found(keywords.size());
  for (const std::string& k : keywords) list.push_back(k.c_str());
  for (bool env : {false, true}) {
    km5::search_all(text, list.data(), list.size(), found.data(), env);
    for (std::size_t n = 0; n < keywords.size(); ++n) {
      if (found[n] != km5::search_settings(text, list[n], env)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* end = bytes + size;
  const char* cut = static_cast<const char*>(std::memchr(bytes, 0, size));
  std::string text(bytes, cut ? cut : end);
  if (text.size() > km5::kMaxFileSize) return 0;

  std::vector<std::string> keywords{"F", "SWAPPATH", "DEFAULT", "DIREVA    "};
  for (const char* p = cut ? cut + 1 : end; p < end && keywords.size() < 80;) {
    const char* stop = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (!stop) stop = end;
    keywords.emplace_back(p, stop);
    p = stop + 1;
  }

  compare(text.c_str(), keywords);
  std::string prepared = text + "   ";
  km5::prepare_text(prepared.data(), text.size(), nullptr);
  compare(prepared.c_str(), keywords);
  return 0;
}
