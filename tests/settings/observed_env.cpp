// Runs the resolution tests with a busy observer installed for the whole run: it wants lines,
// copies every text it is shown and checks every position it is given. The tests' expectations
// are those of the silent run, so any difference the observer makes fails them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/cfgfile.h"
#include "settings/observer.h"
#include "settings/refblock.h"

namespace {

class BusyObserver : public km5::ResolveObserver {
 public:
  bool wants_lines() const override { return true; }
  void slot_set(int slot, const km5::Source& from) override { check_slot(slot, from); }
  void file_tried(const km5::FileReport& file) override {
    Text& t = file.role == km5::FileRole::kUserLog ? log_ : file_;
    t = {std::string(file.raw), km5::Lines(file.raw).count()};
    if (file.outcome == km5::FileOutcome::kRead) {
      EXPECT_EQ(file.size, static_cast<long long>(file.raw.size()));
    }
  }
  void variable_read(std::string_view, std::string_view value) override { variable_ = value; }
  void argument_read(int, std::string_view text) override { argument_ = text; }
  void user_id(std::string_view variable, std::string_view id) override {
    if (variable.empty()) {
      EXPECT_TRUE(id.empty());
    }
  }
  void value_stored(int slot, const km5::Source& from, km5::Stored what) override {
    check_slot(slot, from);
    bool text = what == km5::Stored::kWhole || what == km5::Stored::kCut || what == km5::Stored::kMarked;
    if (text) {
      EXPECT_LE(std::string(km5::slot_text(slot)).size(), km5::slot_capacity(slot));
    }
    if (what == km5::Stored::kCut) {
      EXPECT_GT(km5::slot_capacity(slot), 0u);
    }
    // Configuration texts applied directly (not read from a file) have no name and no lines.
    bool file = from.kind == km5::Source::kConfig || from.kind == km5::Source::kUserLog;
    if (file && !from.name.empty()) {
      const Text& t = from.kind == km5::Source::kUserLog ? log_ : file_;
      EXPECT_LE(from.offset, t.bytes.size() + 2) << "a file value starts within its prepared text";
      EXPECT_GE(from.number, 1);
      EXPECT_LE(from.number, t.lines > 0 ? t.lines : 1);
    }
    if (from.kind == km5::Source::kEnvironment && from.offset != km5::Source::kNoOffset) {
      EXPECT_LE(from.offset, variable_.size());
    }
  }

 private:
  static void check_slot(int slot, const km5::Source& from) {
    EXPECT_GE(slot, 0);
    EXPECT_LT(slot, static_cast<int>(km5::kSlotCount));
    EXPECT_LE(static_cast<int>(from.kind), static_cast<int>(km5::Source::kArgument));
  }
  struct Text {
    std::string bytes;
    int lines = 0;
  };
  Text file_, log_;
  std::string variable_, argument_;
};

class Observed : public testing::Environment {
 public:
  void SetUp() override { guard_.emplace(observer_); }
  void TearDown() override { guard_.reset(); }

 private:
  BusyObserver observer_;
  std::optional<km5::ScopedObserver> guard_;
};

[[maybe_unused]] testing::Environment* const observed = testing::AddGlobalTestEnvironment(new Observed);

}  // namespace
