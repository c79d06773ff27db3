// Printing km5 check's account, as it is told or kept whole.
#pragma once

#include <cstdio>
#include <string>

#include "tools/check_report.h"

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

  std::FILE* out_;
  std::string block_;
  std::string text_;
  std::string words_;  // one entry's fate, reused
};

// One JSON document for scripts, into doc.
class JsonPrinter : public AccountSink {
 public:
  explicit JsonPrinter(std::string& doc) : doc_(doc) {}
  void begin(const std::string& block) override;
  void source(const SourceReport& s) override;
  void entry(const SourceReport& s, const EntryReport& e) override;
  void end(const Summary& m) override;

 private:
  void close_source();

  std::string& doc_;
  bool any_source_ = false;
  bool any_entry_ = false;
};

void print_text(const Report& r, std::FILE* out);
void print_json(const Report& r, std::FILE* out);
// The same document as a string.
std::string json_document(const Report& r);

}  // namespace km5tool
