// km5 check --json: the account as one JSON document, texts as km5's other JSON outputs give
// them (a text that is not UTF-8 as null with its bytes in hex beside it).
#pragma once

#include <string>

#include "tools/check/account.h"

namespace km5tool {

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

}  // namespace km5tool
