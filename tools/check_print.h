// Printing km5 check's account, as it is told or kept whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/check_report.h"

namespace km5tool {

// Lines for people, gathered in one buffer written out in large pieces: a large account is
// thousands of lines, and the buffer stays small. A part keeps its lines until it is joined.
class TextPrinter : public AccountSink {
 public:
  // out nullptr: the lines are kept.
  explicit TextPrinter(std::FILE* out);
  void begin(const std::string& block) override;
  void source(const SourceReport& s) override;
  void entry(const SourceReport& s, const EntryReport& e) override;
  void end(const Summary& m) override;
  std::unique_ptr<AccountSink> part() override;
  void join(AccountSink& part) override;

 private:
  void flush();
  // Where n more bytes may be written (flushing first when the buffer lacks them).
  char* room(std::size_t n);
  void put_line(std::string_view line);

  std::FILE* out_;
  std::string block_;
  bool branded_ = false;  // the source being told is the branded values
  std::unique_ptr<char[]> text_;  // the buffer, used_ bytes of its size_ filled
  std::size_t size_ = 0, used_ = 0;
  struct Piece {
    std::unique_ptr<char[]> text;
    std::size_t used;
  };
  std::vector<Piece> kept_;  // full buffers of lines, when out_ is nullptr
  std::string words_;     // one entry's fate, reused
  std::string spare_, spare_text_;  // escaped forms, when one is needed
};

// One JSON document for scripts, into doc.
class JsonPrinter : public AccountSink {
 public:
  explicit JsonPrinter(std::string& doc) : doc_(doc) {}
  void begin(const std::string& block) override;
  void source(const SourceReport& s) override;
  void entry(const SourceReport& s, const EntryReport& e) override;
  void end(const Summary& m) override;
  std::unique_ptr<AccountSink> part() override;
  void join(AccountSink& part) override;

 private:
  JsonPrinter() : doc_(own_), part_(true) {}
  void close_source();

  std::string own_;  // a part's members, its last source left open
  std::string& doc_;
  bool part_ = false;
  bool any_source_ = false;
  bool any_entry_ = false;
};

void print_text(const Report& r, std::FILE* out);
void print_json(const Report& r, std::FILE* out);
// The same document as a string.
std::string json_document(const Report& r);

}  // namespace km5tool
