// Fuzz target: the settings text search. Input: a mode byte (bit 0: environment mode), the
// keyword sought up to the first LF, then the settings text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/text.h"
#include "settings/search.h"
#include "support/check.h"
#include "support/model.h"

namespace {

// A zero-terminated copy in a block of exactly its size, so that any read past the end is caught.
std::unique_ptr<char[]> exact(const std::string& s) {
  auto p = std::make_unique<char[]>(s.size() + 1);
  std::memcpy(p.get(), s.c_str(), s.size() + 1);
  return p;
}

// The value's offset in text, -1 for none, -2 for the library's own empty text.
long where(const char* found, const char* text, std::size_t len) {
  if (!found) return -1;
  if (found >= text && found <= text + len) return found - text;
  return -2;
}

char swap_case(char c) {
  return host::is_ascii_lower(c) ? host::ascii_upper(c) : host::ascii_lower(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kfuzz::shown;
  if (size == 0) return 0;
  const bool env = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t eol = rest.find('\n');
  std::string keyword = kfuzz::c_text(rest.substr(0, eol));
  std::string text = eol == std::string::npos ? std::string() : kfuzz::c_text(rest.substr(eol + 1));

  auto t = exact(text);
  auto k = exact(keyword);
  const char* found = km5::search_settings(t.get(), k.get(), env);
  long got = where(found, t.get(), text.size());
  const std::string context = "keyword «" + shown(keyword) + "» text «" + shown(text) + "»" +
                              (env ? " (environment mode)" : "");

  KF_CHECK(std::memcmp(t.get(), text.c_str(), text.size() + 1) == 0, "text changed: %s",
           context.c_str());
  KF_CHECK(std::strcmp(k.get(), keyword.c_str()) == 0, "keyword changed: %s", context.c_str());
  KF_CHECK(got != -2 || (env && *found == '\0'),
           "answer outside the text that is not the empty value: %s", context.c_str());

  const char* expected = kfuzz::model::search(text.c_str(), keyword.c_str(), env);
  long want = where(expected, text.c_str(), text.size());
  KF_CHECK(got == want, "search gives %ld, the rules give %ld: %s", got, want, context.c_str());

  // An upper-case keyword finds its entry whatever the case of the text's letters.
  bool upper = true;
  for (char c : keyword) upper = upper && !host::is_ascii_lower(c);
  if (upper) {
    std::string swapped = text;
    for (char& c : swapped) c = swap_case(c);
    auto s = exact(swapped);
    long again = where(km5::search_settings(s.get(), k.get(), env), s.get(), swapped.size());
    KF_CHECK(again == got, "case of the text changes the answer (%ld, then %ld): %s", got, again,
             context.c_str());
  }
  return 0;
}
