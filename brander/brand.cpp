// KM_BRAND, step by step: arguments, open (under the file's lock), times, the block found
// (header, work buffer, section or scan), identifier, pairs, serial, one write of the bytes that
// changed.
#include "brander/brand.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "brander/causes.h"
#include "brander/pairs.h"
#include "brander/unset.h"
#include "host/dosfile.h"
#include "host/env.h"
#include "host/file/privileges.h"
#include "host/text.h"

namespace km5brand {
namespace {

constexpr std::size_t kIdentifierMax = km5::kUdkNameSize - 1;
constexpr std::size_t kWrittenFrom = km5::kUdkNamesAt;  // user-keyword names and value cells
constexpr std::size_t kWrittenTo = km5::kTableAt;

Result check_identifier(std::string_view identifier, std::string_view file,
                        const StoredBlock& block) {
  const std::string_view given = host::up_to_zero(identifier);
  bool matches = given.size() <= kIdentifierMax;
  if (matches) {
    const std::string padded = host::fit_width(given, kIdentifierMax);
    matches = std::memcmp(block.body().data() + km5::kSlots[km5::UDK1].name_at, padded.data(),
                          kIdentifierMax) == 0;
  }
  if (matches) return {};
  return failure(Code::kWrongIdentifier, causes::wrong_identifier(identifier, file));
}

std::string pair_head(int number, const Pair& p) {
  if (p.unset) return "pair " + std::to_string(number) + " (unset '" + causes::shown(p.keyword) + "'): ";
  return "pair " + std::to_string(number) + " '" + causes::shown(p.keyword + "=" + p.value) + "': ";
}

Result apply_pairs(const Request& request, StoredBlock& block) {
  PairState state;
  state.may_add_keywords = request.add_keywords;
  int number = 0;
  for (const Pair& p : request.pairs) {
    ++number;
    Result r = p.unset ? unset_keyword(block.body(), block.layout, p.keyword, state)
                       : apply_pair(block.body(), block.layout, p.keyword, p.value, state);
    if (!r.ok()) {
      Result refused = failure(r.code, pair_head(number, p) + r.cause, number);
      refused.pair_cause = std::move(r.cause);
      refused.names_no_slot = r.names_no_slot;
      return refused;
    }
  }
  if (request.malformed_pair) {
    return failure(Code::kInvalidPair,
                   "pair " + std::to_string(request.malformed_pair) +
                       " is not an array of two character strings",
                   request.malformed_pair);
  }
  finish_pairs(block.body(), state);
  return {};
}

// The file layer's result as the brander's: its kind gives the code, its facts the words.
Result from_file(const host::FileResult& r, std::string_view name, bool branding) {
  using Kind = host::FileResult::Kind;
  Result out;
  switch (r.kind) {
    case Kind::kOk:
      out.note = causes::ownership_note(r, name);
      out.file = r;
      return out;
    case Kind::kCannotOpen: out = failure(Code::kCannotOpen, ""); break;
    case Kind::kReadFailed: out = failure(Code::kReadFailed, ""); break;
    case Kind::kWriteFailed: out = failure(Code::kWriteFailed, ""); break;
  }
  out.cause = causes::file_failure(r, name, branding);
  out.file = r;
  return out;
}

// Opens the file under its lock, a journal left by an earlier brand finished first.
Result open_file(std::string_view name, host::ReplaceableFile::Access access,
                 std::optional<host::ReplaceableFile>& file) {
  file.emplace(host::ReplaceableFile::open(host::dos_path(name), access));
  return from_file(file->failure(), name, access == host::ReplaceableFile::Access::kReplace);
}

// Writes the user-keyword names and value cells back: only the bytes that changed, or all of
// them into a new file of the output name.
// A dry run writes nothing but refuses an output name as the brand would.
Result write_back(host::ReplaceableFile& file, const Request& request, const StoredBlock& block) {
  if (request.dry_run && request.output.empty()) return {};
  std::uint64_t at = block.offset + km5::kMarkerSize + kWrittenFrom;
  const std::uint8_t* bytes = block.body().data() + kWrittenFrom;
  if (!request.output.empty()) {
    const std::string output(request.output);
    Result r = from_file(request.dry_run ? file.check_copy_target(output)
                                         : file.write_copy_to(output, at, bytes,
                                                              kWrittenTo - kWrittenFrom,
                                                              request.keep_times),
                         request.file, true);
    if (!r.ok()) r.cause = causes::output_failure(r.file, request.file);
    return r;
  }
  return from_file(file.replace_range(at, bytes, kWrittenTo - kWrittenFrom, request.keep_times),
                   request.file, true);
}

// The elements of KM_BRAND's pair array up to the first one that is not two character strings;
// its 1-based number in malformed, or 0.
std::vector<Pair> pairs_of(const host::Item& items, int& malformed) {
  std::vector<Pair> pairs;
  malformed = 0;
  for (std::size_t i = 1; i <= host::element_count(items); ++i) {
    host::Item pair, keyword, value;
    if (!host::element(items, i, host::kArray, pair) || host::element_count(pair) != 2 ||
        !host::element(pair, 1, host::kCharacter, keyword) ||
        !host::element(pair, 2, host::kCharacter, value)) {
      malformed = static_cast<int>(i);
      break;
    }
    pairs.push_back({keyword.str(), value.str()});
  }
  return pairs;
}

Request plain_request(std::string_view file, std::span<const Pair> pairs,
                      std::string_view identifier, bool keep_times) {
  Request request;
  request.file = file;
  request.pairs = pairs;
  request.identifier = identifier;
  request.keep_times = keep_times;
  return request;
}

}  // namespace

// A set-id program reads and changes files for the user who started it only as that user could
// (a journal finished on the way is a write too): a name the user gives, or a link the user
// planted, leads nowhere else. Each entry holds the rights for its whole run.
Result read_stored(std::string_view name, StoredBlock& out) {
  const host::CallersFileRights rights(host::secure_execution());
  if (!rights.ok()) return failure(Code::kCannotOpen, causes::callers_rights(name));
  std::optional<host::ReplaceableFile> file;
  if (Result r = open_file(name, host::ReplaceableFile::Access::kRead, file); !r.ok()) return r;
  Result r = locate(*file, name, out);
  out.lends_privileges = (file->status().st_mode & (S_ISUID | S_ISGID)) != 0 || file->has_capability();
  if (const host::FileResult& left = file->journal_left_alone(); !left.ok()) {
    r.note = causes::journal_left_alone(left, name);
  }
  return r;
}

Result brand(const Request& request) {
  const host::CallersFileRights rights(host::secure_execution());
  if (!rights.ok()) return failure(Code::kCannotOpen, causes::callers_rights(request.file));
  std::optional<host::ReplaceableFile> file;
  // A brand into a new file only reads FILE; a dry run needs what the brand would need.
  const auto access = request.output.empty() ? host::ReplaceableFile::Access::kReplace
                                             : host::ReplaceableFile::Access::kRead;
  Result opened = open_file(request.file, access, file);
  if (!opened.ok()) return opened;
  if (request.bad_fourth_argument) return failure(Code::kBadArguments, causes::bad_arguments());
  StoredBlock block;
  if (Result r = locate(*file, request.file, block); !r.ok()) return r;
  const StoredBlock before = block;
  Result result = request.stored_identifier
                      ? Result{}
                      : check_identifier(request.identifier, request.file, block);
  if (result.ok()) result = apply_pairs(request, block);
  if (result.ok()) result = write_back(*file, request, block);
  if (const host::FileResult& left = file->journal_left_alone(); result.ok() && !left.ok()) {
    result.warning = causes::journal_left_alone(left, request.file);
  }
  result.before = before;
  if (result.ok()) result.after = block;
  return result;
}

Result brand_file(std::string_view file, std::span<const Pair> pairs, std::string_view identifier,
                  bool keep_times) {
  return brand(plain_request(file, pairs, identifier, keep_times));
}

Result brand_file_as_stored(std::string_view file, std::span<const Pair> pairs, bool keep_times) {
  Request request = plain_request(file, pairs, {}, keep_times);
  request.stored_identifier = true;
  return brand(request);
}

Result unset_file(std::string_view file, std::span<const std::string> keywords,
                  std::string_view identifier, bool keep_times) {
  std::vector<Pair> pairs;
  pairs.reserve(keywords.size());
  for (const std::string& k : keywords) pairs.push_back({k, "", true});
  return brand(plain_request(file, pairs, identifier, keep_times));
}

Result brand(const host::Frame& f) {
  int count = f.parinfo(0);
  if (count < 3 || count > 4 || !(f.parinfo(1) & host::kCharacter) ||
      !(f.parinfo(2) & host::kArray) || !(f.parinfo(3) & host::kCharacter)) {
    return failure(Code::kBadArguments, causes::bad_arguments());
  }
  Request request;
  request.file = f.parc(1);
  request.identifier = f.parc(3);
  if (count == 4) {
    request.bad_fourth_argument = !(f.parinfo(4) & host::kLogical);
    request.keep_times = !request.bad_fourth_argument && f.parl(4);
  }
  std::vector<Pair> pairs = pairs_of(*f.param(2), request.malformed_pair);
  request.pairs = pairs;
  return brand(request);
}

void km_brand(host::Frame& f) { f.retni(brand(f).value()); }

}  // namespace km5brand
