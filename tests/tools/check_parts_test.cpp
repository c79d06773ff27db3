// Telling an account's parts: whatever thread tells a part, the sink hears the parts in their
// order and the summary counts each once; a failure on another thread comes back to the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/check_parts.h"

namespace {

// Hears the names of the sources; a part hears its own, joined in after.
class Names : public km5tool::AccountSink {
 public:
  explicit Names(bool parts = true) : parts_(parts) {}
  void begin(const std::string&) override {}
  void source(const km5tool::SourceReport& s) override { heard += s.name + " "; }
  void entry(const km5tool::SourceReport&, const km5tool::EntryReport&) override { ++entries; }
  void end(const km5tool::Summary&) override {}
  std::unique_ptr<km5tool::AccountSink> part() override {
    return parts_ ? std::make_unique<Names>() : nullptr;
  }
  void join(km5tool::AccountSink& part) override {
    auto& p = static_cast<Names&>(part);
    heard += p.heard;
    entries += p.entries;
  }
  std::string heard;
  int entries = 0;

 private:
  bool parts_;
};

// Part i tells source i with i entries; a large part takes longer the earlier it stands, so
// that later ones are done first.
std::vector<km5tool::AccountPart> parts(int count, int failing = -1) {
  std::vector<km5tool::AccountPart> out;
  for (int i = 0; i < count; ++i) {
    const bool large = i % 3 != 1;
    out.push_back({[=](km5tool::Teller& t) {
                     if (i == failing) throw std::runtime_error("part " + std::to_string(i));
                     if (large) std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i)));
                     km5tool::SourceReport s;
                     s.name = std::to_string(i);
                     t.source(s);
                     for (int e = 0; e < i; ++e) t.entry(km5tool::EntryReport{});
                   },
                   large});
  }
  return out;
}

std::string in_order(int count) {
  std::string names;
  for (int i = 0; i < count; ++i) names += std::to_string(i) + " ";
  return names;
}

TEST(CheckParts, InOrderAndOnceOnAnyNumberOfThreads) {
  const int count = 9;
  for (int threads : {1, 2, 3, 5, 8}) {
    for (bool early : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, started " << (early ? "early" : "late"));
      Names sink;
      km5tool::Teller teller(sink);
      km5tool::PartWorkers workers(threads);
      if (early) workers.start();
      workers.tell(parts(count), teller);
      EXPECT_EQ(sink.heard, in_order(count));
      EXPECT_EQ(sink.entries, count * (count - 1) / 2);
      EXPECT_EQ(teller.summary().sources, count);
      EXPECT_EQ(teller.summary().entries, count * (count - 1) / 2);
    }
  }
}

TEST(CheckParts, ASinkThatMakesNoPartsHearsThemInTurn) {
  Names sink(false);
  km5tool::Teller teller(sink);
  km5tool::PartWorkers workers(4);
  workers.start();
  workers.tell(parts(6), teller);
  EXPECT_EQ(sink.heard, in_order(6));
}

TEST(CheckParts, AFailureOnAnotherThreadComesBackAtItsTurn) {
  for (int failing : {0, 3, 5}) {
    SCOPED_TRACE(failing);
    Names sink;
    km5tool::Teller teller(sink);
    km5tool::PartWorkers workers(4);
    workers.start();
    EXPECT_THROW(workers.tell(parts(6, failing), teller), std::runtime_error);
    EXPECT_EQ(sink.heard, in_order(failing));  // the parts before it, and nothing after
  }
}

}  // namespace
