// The settings half of the C interface: every call catches what the C++ side may throw.
#include <cstring>
#include <new>
#include <string>

#include "kalimor/settings.h"
#include "kalimor/settings_c.h"

namespace {

// snprintf's contract for a std::string.
void put(const std::string& text, char* buf, std::size_t size, std::size_t* length) {
  // The full length, without the zero byte, is stored before the buffer is looked at, so a call
  // with a null buffer or size 0 still learns that length + 1 bytes are needed.
  if (length) *length = text.size();
  if (!buf || size == 0) return;
  // Size is at least 1 here, so size - 1 cannot wrap. "NULL" into 3 bytes leaves "NU" and a zero
  // byte, with length 4.
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

void clear(char* buf, std::size_t size, std::size_t* length) {
  if (length) *length = 0;
  if (buf && size > 0) buf[0] = '\0';
}

int kind_code(kalimor::Value::Kind k) {
  switch (k) {
    case kalimor::Value::Kind::on: return KALIMOR_ON;
    case kalimor::Value::Kind::off: return KALIMOR_OFF;
    case kalimor::Value::Kind::text: return KALIMOR_TEXT;
    // Value::str() gives "NULL" in its default case too, so text and code agree.
    default: return KALIMOR_NULL;
  }
}

// Runs fn and returns its code. An exception must not pass into a C caller: it becomes
// KALIMOR_ERROR, with the buffer and length emptied in case fn had already written to them.
template <typename Fn>
int guarded(char* buf, std::size_t size, std::size_t* length, Fn fn) {
  try {
    return fn();
  } catch (...) {
    clear(buf, size, length);
    return KALIMOR_ERROR;
  }
}

int put_value(const kalimor::Value& v, char* buf, std::size_t size, std::size_t* length) {
  put(v.str(), buf, size, length);
  return kind_code(v.kind);
}

int put_path(const std::optional<std::string>& path, char* buf, std::size_t size,
             std::size_t* length) {
  // A missing path also puts "NULL" in the buffer; the return code is what tells it from a path
  // spelled that way.
  put(path ? *path : "NULL", buf, size, length);
  return path ? KALIMOR_TEXT : KALIMOR_NULL;
}

}  // namespace

extern "C" {

// There is no buffer to empty on failure, so this catches for itself instead of going through
// guarded.
int kalimor_init(int argc, const char* const* argv, unsigned options) {
  try {
    const kalimor::Options o{(options & KALIMOR_SOURCES) != 0,
                             (options & KALIMOR_SOURCE_LINES) != 0};
    return kalimor::init(argc, argv, o) == kalimor::InitStatus::ok ? 0 : KALIMOR_RESOLVED;
  } catch (...) {
    return KALIMOR_ERROR;
  }
}

int kalimor_value(const char* keyword, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length, [&] {
    // A null keyword is sorted out first because a string_view built from a null pointer is
    // undefined behaviour.
    return put_value(keyword ? kalimor::value(std::string_view(keyword)) : kalimor::Value{}, buf,
                     size, length);
  });
}

int kalimor_value_n(int number, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length,
                 [&] { return put_value(kalimor::value(number), buf, size, length); });
}

int kalimor_path(const char* keyword, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length, [&] {
    return put_path(keyword ? kalimor::path(std::string_view(keyword)) : std::nullopt, buf, size,
                    length);
  });
}

int kalimor_path_n(int number, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length,
                 [&] { return put_path(kalimor::path(number), buf, size, length); });
}

int kalimor_name(int number, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length, [&] {
    std::optional<std::string> name = kalimor::name(number);
    put(name ? *name : "NULL", buf, size, length);
    // Returns 1 or 0 for found or not, unlike the value and path calls, which return a kind code.
    return name ? 1 : 0;
  });
}

int kalimor_source(int number, char* buf, size_t size, size_t* length) {
  return guarded(buf, size, length, [&] {
    kalimor::Source s = kalimor::source(number);
    put(s.str(), buf, size, length);
    return static_cast<int>(s.kind);
  });
}

}  // extern "C"

// kalimor_source returns the C++ enum value by a plain cast, so the enum and the C constants have
// to keep the same numbers.
static_assert(static_cast<int>(kalimor::Source::Kind::argument) == KALIMOR_SOURCE_ARGUMENT &&
              static_cast<int>(kalimor::Source::Kind::unknown) == KALIMOR_SOURCE_UNKNOWN);
