// KM_BRAND's result codes in the order of its steps, each from a copy of the real km5 executable
// with one thing changed, the identifier check, and the causes that brand_file gives with them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "brander/brand.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
using host::Item;

// Fixture for tests that damage one thing in a good executable and look at the code returned.
// SetUp loads the pristine bytes once per test, make() writes an edited copy as prog and records
// it, and expect_unchanged() compares the file with that record. A call that succeeds may change
// prog, so make() must run again before the next comparison.
class Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = read_bytes(KM5_EXE);
    ASSERT_GT(exe_.size(), 10000u);
    // The size check above keeps this copy in bounds; when it fails, gtest does not run the test
    // body.
    std::memcpy(&eh_, exe_.data(), sizeof eh_);
  }
  // Writes prog: the real executable after edit.
  void make(const std::function<void(Bytes&)>& edit = {}) {
    // The edit works on a copy, so exe_ stays pristine and edits never add up from one case to the
    // next.
    Bytes b = exe_;
    if (edit) edit(b);
    write_bytes("prog", b);
    ::chmod("prog", 0755);
    // The baseline is the file after the edit, not exe_: a failing call must leave even a damaged
    // file as it was.
    before_ = read_bytes("prog");
  }
  // Offset and count come from eh_, the header of the unedited executable, so changes an edit
  // makes to the header in b have no effect here. The pointer goes into b and is invalid once b is
  // resized or reassigned.
  Elf64_Phdr* phdr(Bytes& b, int i) {
    return reinterpret_cast<Elf64_Phdr*>(b.data() + eh_.e_phoff + i * sizeof(Elf64_Phdr));
  }
  // Gives the last PT_LOAD entry in table order, or -1 if there is none. Callers hand the result
  // straight to phdr(), so b must still have a loadable segment.
  int last_load(Bytes& b) {
    int last = -1;
    for (int i = 0; i < eh_.e_phnum; ++i) {
      if (phdr(b, i)->p_type == PT_LOAD) last = i;
    }
    return last;
  }
  void expect_unchanged(const char* what) {
    EXPECT_TRUE(same_bytes(read_bytes("prog"), before_)) << what;
  }

  testing_support::TempDir dir_;
  Bytes exe_, before_;
  Elf64_Ehdr eh_{};
};

TEST_F(Codes, ArgumentsAreCheckedFirst) {
  make();
  Item file = Item::text("prog"), pairs = pair_items({{"F", "40"}}), id = Item::text("DIREVA");
  // The two rows with a wrong fourth argument fix the order: a number there gives -2 when the file
  // is missing, so its type is looked at only after the open. Nil passed as the fourth argument is
  // a wrong type, -1, while leaving it out is accepted.
  struct Case {
    const char* what;
    std::vector<Item> args;
    int code;
  } cases[] = {
      {"two arguments", {file, pairs}, -1},
      {"five arguments", {file, pairs, id, Item::logical(true), Item::logical(true)}, -1},
      {"file not a string", {Item::number(1), pairs, id}, -1},
      {"pairs not an array", {file, Item::text("F=40"), id}, -1},
      {"identifier not a string", {file, pairs, Item::number(3)}, -1},
      {"fourth not a logical, missing file: open comes first",
       {Item::text("missing"), pairs, id, Item::number(1)}, -2},
      {"fourth not a logical", {file, pairs, id, Item::text("Y")}, -1},
      {"fourth nil", {file, pairs, id, Item()}, -1},
      {"wrong identifier and no such file", {Item::text("missing"), pairs, Item::text("X")}, -2},
      {"three arguments", {file, pairs, id}, 0},
  };
  for (auto& c : cases) {
    make();
    EXPECT_EQ(call_brand(c.args), c.code) << c.what;
    if (c.code != 0) expect_unchanged(c.what);
  }
}

TEST_F(Codes, CannotOpen) {
  make();
  EXPECT_EQ(brand("no-such-file", {}), -2);
  EXPECT_EQ(brand("", {}), -2);
  ::mkdir("adir", 0755);
  EXPECT_EQ(brand("adir", {}), -2);
  ::chmod("prog", 0555);
  // On Linux the superuser can open a file of mode 0555 for writing, so for that user this -2 has
  // to come from the mode bits, not from a failed open.
  EXPECT_EQ(brand("prog", {{"F", "40"}}), -2) << "no write permission for anybody: read-only";
  expect_unchanged("read-only");
}

TEST_F(Codes, NotAnExecutableOrHeaderDoesNotFit) {
  // The overflow rows hold values whose end wraps round 64 bits. An offset of ~0 - 8 plus one
  // 56-byte entry comes to 47, which a plain test of offset + size against the file length would
  // accept. The row with size - 10 starts inside the file, but no whole entry fits there.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
  } cases[] = {
      {"text file", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o', '\n'}); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"big-endian ELF", [](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }},
      {"ELF class 3", [](Bytes& b) { b[EI_CLASS] = 3; }},
      {"cut inside the ELF header", [](Bytes& b) { b.resize(40); }},
      {"program headers beyond the file",
       [](Bytes& b) { reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phoff = b.size() - 10; }},
      {"program header offset that overflows",
       [](Bytes& b) { reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phoff = ~0ull - 8; }},
      {"wrong program header size",
       [](Bytes& b) { reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phentsize = 32; }},
      {"no program headers", [](Bytes& b) { reinterpret_cast<Elf64_Ehdr*>(b.data())->e_phnum = 0; }},
      {"loadable segment beyond the file",
       [this](Bytes& b) { phdr(b, last_load(b))->p_filesz = b.size(); }},
      {"loadable segment size that overflows",
       [this](Bytes& b) { phdr(b, last_load(b))->p_filesz = ~0ull - 100; }},
      {"no loadable segment",
       [this](Bytes& b) {
         // Only the types change, so the table itself still fits the file and the missing PT_LOAD
         // is the sole reason for -3.
         for (int i = 0; i < eh_.e_phnum; ++i) {
           if (phdr(b, i)->p_type == PT_LOAD) phdr(b, i)->p_type = PT_NOTE;
         }
       }},
      {"MZ header cut short", [](Bytes& b) { b.assign({'M', 'Z', 1}); }},
  };
  for (auto& c : cases) {
    make(c.edit);
    EXPECT_EQ(brand("prog", {{"F", "40"}}), -3) << c.what;
    expect_unchanged(c.what);
  }
}

// An MZ image without pages is empty: nothing to search. One whose header promises more pages
// than the file holds is searched over the bytes that are there, as reads past the end of a file
// come short without an error.
TEST_F(Codes, MzImageEndIsHeldToTheFile) {
  // The page count at offset 4 stays zero. The header is complete, unlike the three-byte MZ file
  // that gives -3, so the call gets as far as the search and ends with -6.
  make([](Bytes& b) { b.assign(2000, 0), b[0] = 'M', b[1] = 'Z'; });
  EXPECT_EQ(brand("prog", {{"F", "40"}}), -6);
  expect_unchanged("MZ without pages");
  Bytes promised = mz_file(1200, {400});
  put_word(promised, 4, 40, 2);  // 40 pages, 20,480 bytes, in a file of 1,200
  make([&](Bytes& b) { b = promised; });
  EXPECT_EQ(brand("prog", {{"F", "40"}}), 0);
}

TEST_F(Codes, WorkBufferCannotBeHad) {
  // The header is looked at before the buffer is taken, the scan only after.
  auto at = marker_offsets(exe_);
  ASSERT_EQ(at.size(), 1u);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> edit;
    // The third row would give -6 if the scan ran; -4 shows that the buffer is asked for first.
    int code;
  } cases[] = {
      {"executable", {}, -4},
      {"not an executable", [](Bytes& b) { b.assign({'h', 'i'}); }, -3},
      {"executable without the block", [&](Bytes& b) { b[at[0] + 3] = 'X'; }, -4},
  };
  for (const auto& c : cases) {
    make(c.edit);
    // Only a request of exactly 16384 bytes fails. If the size of the work buffer changes, this
    // number must follow, or the failure is never triggered.
    host::set_alloc_failure([](std::size_t n) { return n == 16384; });
    int rc = brand("prog", {{"F", "40"}});
    // Cleared before the checks, so that they and the next make() allocate normally.
    host::set_alloc_failure(nullptr);
    EXPECT_EQ(rc, c.code) << c.what;
    expect_unchanged(c.what);
  }
}

TEST_F(Codes, MarkerNotFound) {
  auto at = marker_offsets(exe_);
  ASSERT_EQ(at.size(), 1u);
  make([&](Bytes& b) { b[at[0] + 3] = 'X'; });
  EXPECT_EQ(brand("prog", {{"F", "40"}}), -6);
  EXPECT_EQ(brand("prog", {{"F", "40"}}, "WRONG"), -6) << "the scan comes before the identifier";
  // The marker is 14 characters and a zero at offset 14; the text alone is not enough for a match.
  make([&](Bytes& b) { b[at[0] + 14] = '!'; });
  EXPECT_EQ(brand("prog", {{"F", "40"}}), -6) << "marker without its zero byte";
  // The image made to end before the block: what follows the image is not searched.
  make([&](Bytes& b) {
    Elf64_Phdr* ph = phdr(b, last_load(b));
    // Guards the unsigned subtraction below from wrapping. Inside a lambda a failed ASSERT leaves
    // only the lambda, so the test would go on with the segment unedited.
    ASSERT_LT(ph->p_offset, at[0]);
    // The image now ends at at[0] + 100. The 15 marker bytes are still inside it, yet -6 is
    // expected: a marker does not count when the image stops that soon after it.
    ph->p_filesz = at[0] - ph->p_offset + 100;
  });
  EXPECT_EQ(brand("prog", {{"F", "40"}}), -6);
  expect_unchanged("block after the image");
}

TEST_F(Codes, IdentifierIsComparedWithTheFirstUserKeywordName) {
  // The rows show a case-sensitive comparison in which trailing spaces are ignored up to ten
  // characters: DIREVA with four spaces matches, with five it does not. Longer identifiers are
  // refused, not cut to the stored length.
  struct Case {
    std::string id;
    int code;
  } cases[] = {
      {"DIREVA", 0},       {"DIREVA    ", 0},  {"direva", -8},       {"DIREV", -8},
      {"DIREVA1", -8},     {"", -8},           {"DIREVA     ", -8},  // 11 characters
      {"DIREVAXXXXXXXX", -8},
  };
  for (const auto& c : cases) {
    make();
    EXPECT_EQ(brand("prog", {{"F", "40"}}, c.id), c.code) << "'" << c.id << "'";
    if (c.code) expect_unchanged(c.id.c_str());
  }
}

TEST_F(Codes, PairsFailAfterTheIdentifierAndWriteNothing) {
  make();
  // Both the identifier and the pair are wrong; -8 shows that the identifier is judged first.
  EXPECT_EQ(brand("prog", {{"F", "4x"}}, "WRONG"), -8);
  // The first pair is good, but it must not reach the file when a later one fails.
  EXPECT_EQ(brand("prog", {{"F", "40"}, {"F", "4x"}}), -10);
  expect_unchanged("bad pair");
  // DIREVA already holds one of the five user keyword entries, so A1 to A4 fill the rest and A5
  // gets -9.
  EXPECT_EQ(brand("prog", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"A4", "4"}, {"A5", "5"}}), -9)
      << "four free entries only";
  expect_unchanged("user keywords full");
  // One element too few, one too many, a value that is not a string, and an element that is not an
  // array.
  Item malformed[] = {
      Item::array({Item::text("F")}),
      Item::array({Item::text("F"), Item::text("1"), Item::text("2")}),
      Item::array({Item::text("F"), Item::number(1)}),
      Item::text("F=1"),
  };
  for (const Item& m : malformed) {
    EXPECT_EQ(call_brand({Item::text("prog"), Item::array({m}), Item::text("DIREVA")}), -10);
  }
  expect_unchanged("malformed");
}

TEST_F(Codes, EmptyPairListWritesTheBlockBackUnchanged) {
  make();
  // Taken after make(), whose write and chmod move the change time themselves.
  struct stat st_before;
  ::stat("prog", &st_before);
  EXPECT_EQ(brand("prog", {}), 0);
  expect_unchanged("empty list");
  struct stat st_after;
  ::stat("prog", &st_after);
  // Nothing differs, so nothing is written: the same file, not even its change time moved.
  EXPECT_EQ(st_before.st_ino, st_after.st_ino);
  // A rewrite with identical bytes would pass the content check but move the change time, so this
  // is what shows that no write took place.
  EXPECT_EQ(st_before.st_ctim.tv_sec, st_after.st_ctim.tv_sec);
  EXPECT_EQ(st_before.st_ctim.tv_nsec, st_after.st_ctim.tv_nsec);
}

}  // namespace

// The pair array is taken in order: an element that is not a pair fails in its place, after the
// pairs before it and before the pairs after it.
TEST_F(Codes, MalformedElementFailsInItsPlace) {
  make();
  Item bad = Item::array({Item::text("F")});
  host::Array five_new;
  for (const char* k : {"A1", "A2", "A3", "A4", "A5"}) {
    five_new.push_back(Item::array({Item::text(k), Item::text("1")}));
  }
  // In full_first the fifth pair finds no free entry before the malformed sixth element is
  // reached, hence -9. In bad_first the malformed element comes first, hence -10.
  host::Array full_first = five_new, bad_first{bad};
  full_first.push_back(bad);
  bad_first.insert(bad_first.end(), five_new.begin(), five_new.end());
  EXPECT_EQ(call_brand({Item::text("prog"), Item::array(full_first), Item::text("DIREVA")}), -9);
  EXPECT_EQ(call_brand({Item::text("prog"), Item::array(bad_first), Item::text("DIREVA")}), -10);
  expect_unchanged("malformed in its place");
}

// brand_file gives the same codes as KM_BRAND with the cause and the pair that failed, and on
// success the block before and after.
TEST_F(Codes, BrandFileSaysWhyAndWhichPair) {
  using km5brand::Code;
  using km5brand::Pair;
  struct Case {
    const char* file;
    std::vector<Pair> pairs;
    const char* id;
    Code code;
    // Counted from 1; 0 means that the failure belongs to no pair, as with the file or the
    // identifier.
    int pair;
    // Compared word for word. The pair is quoted as the caller wrote it, but the keyword is named
    // in capitals: 'f=4x' is reported against F, so keywords match in either case, unlike the
    // identifier.
    std::string cause;
  } cases[] = {
      {"missing", {{"F", "1"}}, "DIREVA", Code::kCannotOpen, 0,
       "cannot open missing for branding: no such file; check the name"},
      {"prog", {{"F", "1"}}, "direva", Code::kWrongIdentifier, 0,
       "the brand identifier 'direva' does not match the first user keyword stored in prog"},
      {"prog", {{"F", "1"}, {"f", "4x"}}, "DIREVA", Code::kInvalidPair, 2,
       "pair 2 'f=4x': F takes a number (digits only)"},
      {"prog", {{"noidle", "yes"}}, "DIREVA", Code::kInvalidPair, 1,
       "pair 1 'noidle=yes': NOIDLE is a switch: give ON or OFF"},
      {"prog", {{"EVAR", "abcdefghi"}}, "DIREVA", Code::kInvalidPair, 1,
       "pair 1 'EVAR=abcdefghi': EVAR holds at most 8 characters"},
      {"prog", {{"", "1"}}, "DIREVA", Code::kInvalidPair, 1, "pair 1 '=1': the keyword is empty"},
      {"prog", {{"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}, {"K5", "5"}}, "DIREVA",
       Code::kUserKeywordsFull, 5,
       "pair 5 'K5=5': K5 would be a sixth user keyword, and all five are taken by other names; "
       "nothing was written"},
  };
  for (const auto& c : cases) {
    make();
    km5brand::Result r = km5brand::brand_file(c.file, c.pairs, c.id, true);
    EXPECT_EQ(r.code, c.code) << c.cause;
    EXPECT_EQ(r.pair, c.pair) << c.cause;
    EXPECT_EQ(r.cause, c.cause);
    // The block after is absent on every failure, so its presence can be taken as a sign of
    // success.
    EXPECT_FALSE(r.after) << c.cause;
    expect_unchanged(c.cause.c_str());
  }
  make();
  const std::vector<Pair> pairs{{"F", "40"}};
  km5brand::Result r = km5brand::brand_file("prog", pairs, "DIREVA", true);
  ASSERT_TRUE(r.ok()) << r.cause;
  // Fatal, because both are dereferenced below.
  ASSERT_TRUE(r.before && r.after);
  const std::size_t f_cell = km5::kSlots[km5::F].cell_at;
  EXPECT_EQ(r.before->body()[f_cell], km5::kNumber);
  // Setting F adds the flag bit to its cell and keeps the number type that was there before.
  EXPECT_EQ(r.after->body()[f_cell], km5::kNumber | km5::kFlag);
  EXPECT_EQ(r.after->offset, r.before->offset);
  // The offset is used as a position in the file itself, so the reported block is checked against
  // the bytes on disk.
  EXPECT_EQ(std::memcmp(read_bytes("prog").data() + r.after->offset, r.after->bytes.data(),
                        km5::kBlockSize), 0)
      << "the block after is the one in the file";
}
