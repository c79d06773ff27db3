// kalimor::brand, kalimor::unset and their C entries: the brander for programs. The C entries
// catch everything the C++ side may throw.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "brander/brand.h"
#include "brander/nearest.h"
#include "brander/pairs.h"
#include "kalimor/settings.h"
#include "kalimor/settings_c.h"

// Thin calls through which a program brands or unsets an executable; the work on the file is left
// to brand_file and unset_file, whose Result is cut down to a BrandResult. The C entries sit one
// layer further out: each hands answer_c a lambda that checks the pointers, copies the arguments
// and makes the C++ call, so that these steps run inside one try block. The outcome then reaches a
// C caller twice, as the return value and in a record that may be left out.
extern "C" bool kalimor_brander_link();

namespace kalimor {

// The codes are the brander's own, so a cast carries them.
constexpr bool same_code(BrandCode a, km5brand::Code b) {
  return static_cast<int>(a) == static_cast<int>(b);
}
// The casts in brand and unset are unchecked, so a code added to both enums needs its own line
// here to be held equal.
static_assert(same_code(BrandCode::ok, km5brand::Code::kOk) &&
              same_code(BrandCode::bad_arguments, km5brand::Code::kBadArguments) &&
              same_code(BrandCode::cannot_open, km5brand::Code::kCannotOpen) &&
              same_code(BrandCode::not_executable, km5brand::Code::kNotExecutable) &&
              same_code(BrandCode::no_memory, km5brand::Code::kNoBuffer) &&
              same_code(BrandCode::read_failed, km5brand::Code::kReadFailed) &&
              same_code(BrandCode::no_marker, km5brand::Code::kNoMarker) &&
              same_code(BrandCode::write_failed, km5brand::Code::kWriteFailed) &&
              same_code(BrandCode::wrong_identifier, km5brand::Code::kWrongIdentifier) &&
              same_code(BrandCode::user_keywords_full, km5brand::Code::kUserKeywordsFull) &&
              same_code(BrandCode::pair_refused, km5brand::Code::kInvalidPair));

namespace {

// The names a keyword of this block could have meant: its slots' and its user keywords'.
std::vector<std::string> names_in(const km5brand::StoredBlock& block) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < block.layout.name_at.size(); ++i) {
    const std::size_t at = block.layout.name_at[i];
    const char* name = reinterpret_cast<const char*>(block.body().data() + at);
    std::string_view n(name, strnlen(name, block.body().size() - at));
    n = n.substr(0, n.find(' '));
    if (!n.empty()) names.emplace_back(n);
  }
  return names;
}

// A keyword that names nothing in the file: the cause says so, with the name it may be a slip
// of, and how to add it after all.
std::string unknown_keyword_cause(const km5brand::Result& r, const Pair& pair) {
  std::string cause = r.cause;
  if (r.before) {
    const std::string nearest =
        km5brand::nearest_name(km5brand::plain_text(pair.keyword), names_in(*r.before));
    if (!nearest.empty()) cause += " (nearest: " + nearest + ")";
  }
  return cause + "; ask for new user keywords to add it";
}

}  // namespace

BrandResult brand(const std::string& file, std::span<const Pair> pairs, const std::string& identifier,
                  bool keep_times) {
  return brand(file, pairs, identifier, BrandOptions{.keep_times = keep_times});
}

BrandResult brand(const std::string& file, std::span<const Pair> pairs,
                  const std::string& identifier, BrandOptions options) {
  // Referencing the registration keeps KM_BRAND with every program that links this statically.
  (void)kalimor_brander_link();
  std::vector<km5brand::Pair> list;
  list.reserve(pairs.size());
  for (const Pair& p : pairs) list.push_back({p.keyword, p.value});
  km5brand::Request request;
  request.file = file;
  request.pairs = list;
  request.identifier = identifier;
  request.keep_times = options.keep_times;
  request.add_keywords = options.new_keywords;
  km5brand::Result r = km5brand::brand(request);
  if (r.names_no_slot && r.pair > 0 && static_cast<std::size_t>(r.pair) <= pairs.size()) {
    r.cause = unknown_keyword_cause(r, pairs[static_cast<std::size_t>(r.pair) - 1]);
  }
  return {static_cast<BrandCode>(r.code), std::move(r.cause), r.pair};
}

BrandResult unset(const std::string& file, std::span<const std::string> keywords,
                  const std::string& identifier, bool keep_times) {
  (void)kalimor_brander_link();
  km5brand::Result r = km5brand::unset_file(file, keywords, identifier, keep_times);
  return {static_cast<BrandCode>(r.code), std::move(r.cause), r.pair};
}

}  // namespace kalimor

namespace {

// Pair 0 means that no single pair or keyword is to blame.
kalimor::BrandResult refused(kalimor::BrandCode code, std::string cause, int pair = 0) {
  return {code, std::move(cause), pair};
}

// The C arguments as the C++ call takes them; a missing string is refused, not dereferenced.
kalimor::BrandResult brand_from_c(const char* file, const kalimor_pair* pairs, size_t count,
                                  const char* identifier, kalimor::BrandOptions options) {
  if (!file || !identifier || (!pairs && count > 0)) {
    return refused(kalimor::BrandCode::bad_arguments, "the file, identifier or pairs are NULL");
  }
  std::vector<kalimor::Pair> list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!pairs[i].keyword || !pairs[i].value) {
      return refused(kalimor::BrandCode::pair_refused,
                     "pair " + std::to_string(i + 1) + " has a NULL keyword or value",
                     static_cast<int>(i + 1));
    }
    list.push_back({pairs[i].keyword, pairs[i].value});
  }
  return kalimor::brand(file, list, identifier, options);
}

kalimor::BrandResult unset_from_c(const char* file, const char* const* keywords, size_t count,
                                  const char* identifier, int keep_times) {
  if (!file || !identifier || (!keywords && count > 0)) {
    return refused(kalimor::BrandCode::bad_arguments, "the file, identifier or keywords are NULL");
  }
  std::vector<std::string> list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!keywords[i]) {
      return refused(kalimor::BrandCode::pair_refused,
                     "keyword " + std::to_string(i + 1) + " is NULL", static_cast<int>(i + 1));
    }
    list.emplace_back(keywords[i]);
  }
  return kalimor::unset(file, list, identifier, keep_times != 0);
}

// Runs one of the C entries' bodies: no exception gets out, and the result goes into the
// caller's record.
template <typename Body>
int answer_c(kalimor_brand_result* result, Body body) {
  // Declared outside the try, so that a handler's answer reaches the copying below just as a
  // normal one does.
  kalimor::BrandResult r;
  try {
    r = body();
  } catch (const std::bad_alloc&) {
    r = {kalimor::BrandCode::no_memory, "out of memory", 0};
  } catch (...) {
    // Also reached when count exceeds what a vector can hold: reserve then throws length_error,
    // which is not a bad_alloc.
    r = {kalimor::BrandCode::bad_arguments, "the brander failed inside", 0};
  }
  if (result) {
    result->code = static_cast<int>(r.code);
    result->pair = r.pair;
    // A long cause is cut to leave room for the zero: in an array of 8 bytes, 10 characters become
    // 7 and the zero goes to index 7.
    std::size_t n = std::min(r.cause.size(), sizeof result->cause - 1);
    std::memcpy(result->cause, r.cause.data(), n);
    result->cause[n] = '\0';
  }
  return static_cast<int>(r.code);
}

}  // namespace

extern "C" int kalimor_unset(const char* file, const char* const* keywords, size_t count,
                             const char* identifier, int keep_times,
                             kalimor_brand_result* result) {
  return answer_c(result, [&] { return unset_from_c(file, keywords, count, identifier, keep_times); });
}

extern "C" int kalimor_brand(const char* file, const kalimor_pair* pairs, size_t count,
                             const char* identifier, int keep_times, kalimor_brand_result* result) {
  const kalimor::BrandOptions options{.keep_times = keep_times != 0};
  return answer_c(result, [&] { return brand_from_c(file, pairs, count, identifier, options); });
}

extern "C" int kalimor_brand_ex(const char* file, const kalimor_pair* pairs, size_t count,
                                const char* identifier, unsigned flags,
                                kalimor_brand_result* result) {
  const kalimor::BrandOptions options{.keep_times = (flags & KALIMOR_BRAND_KEEP_TIMES) != 0,
                                      .new_keywords = (flags & KALIMOR_BRAND_NEW_KEYWORDS) != 0};
  return answer_c(result, [&] { return brand_from_c(file, pairs, count, identifier, options); });
}
