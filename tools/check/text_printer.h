// km5 check's account for people: lines written out as the account is told.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "tools/check/account.h"

namespace km5tool {

// Lines for people, gathered in one buffer written out in large pieces: a large account is
// thousands of lines, and the buffer stays small.
class TextPrinter : public AccountSink {
 public:
  explicit TextPrinter(std::FILE* out);
  void begin(const std::string& block) override;
  void source(const SourceReport& s) override;
  void entry(const SourceReport& s, const EntryReport& e) override;
  void end(const Summary& m) override;

 private:
  void flush();
  // Where n more bytes may be written (flushing first when the buffer lacks them).
  char* room(std::size_t n);
  void put_line(std::string_view line);

  std::FILE* out_;
  std::string block_;
  bool branded_ = false;          // the source being told is the branded values
  std::unique_ptr<char[]> text_;  // the buffer, used_ bytes of its size_ filled
  std::size_t size_ = 0, used_ = 0;
  std::string words_;               // one entry's fate, reused
  std::string spare_, spare_text_;  // escaped forms, when one is needed
};

}  // namespace km5tool
