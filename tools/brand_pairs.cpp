// The pairs of a list run against the shipped block.
#include "tools/brand_pairs.h"

#include <vector>

#include "brander/block.h"
#include "brander/nearest.h"
#include "brander/pairs.h"
#include "settings/shipped.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

constexpr const char* kNoFile = "; no file was written";

// Where the shipped block keeps its names and cells (the table of every program built with the
// library).
km5brand::Layout shipped_layout() {
  km5brand::Layout layout;
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    layout.name_at[i] = km5::kSlots[i].name_at;
    layout.cell_at[i] = km5::kSlots[i].cell_at;
  }
  return layout;
}

// The names of the slots that every such program holds: all but the user keywords.
std::vector<std::string> fixed_names() {
  std::vector<std::string> names;
  for (const km5::SlotDef& s : km5::kSlots) {
    if (!s.user_keyword) names.emplace_back(s.name);
  }
  return names;
}

// A keyword that no slot holds and that lies near a slot's name: the refusal, or nothing.
std::optional<PairsRefusal> misspelt(std::size_t number, const WrittenPair& p,
                                     km5brand::ConstBody body, const km5brand::Layout& layout) {
  if (km5brand::named_slot(body, layout, p.pair.keyword)) return std::nullopt;
  const std::string k = km5brand::keyword_name(p.pair.keyword);
  const std::string nearest = km5brand::nearest_name(k, fixed_names());
  if (nearest.empty()) return std::nullopt;
  std::string message = pair_head(number, p) + escaped(k) +
                        " is not a slot name (nearest: " + escaped(nearest) + ")" + kNoFile;
  if (!p.pair.unset) message += "; give --new to brand it as a user keyword";
  return PairsRefusal{message, km5brand::Code::kInvalidPair};
}

}  // namespace

std::optional<PairsRefusal> refused_for_every_file(const BrandRun& run) {
  std::array<std::uint8_t, km5::kBodySize> bytes = km5::shipped_body();
  const km5brand::Body body(bytes);
  const km5brand::Layout layout = shipped_layout();
  km5brand::PairState state;  // user keywords are each file's own: any name may be one
  for (std::size_t n = 0; n < run.pairs.size(); ++n) {
    const WrittenPair& p = run.pairs[n];
    if (!run.add || p.pair.unset) {
      if (auto refusal = misspelt(n + 1, p, body, layout)) return refusal;
    }
    if (p.pair.unset) continue;
    km5brand::Result r = km5brand::apply_pair(body, layout, p.pair.keyword, p.pair.value, state);
    if (r.code == km5brand::Code::kInvalidPair) {
      return PairsRefusal{pair_head(n + 1, p) + escaped(r.cause) + kNoFile, r.code};
    }
    if (!r.ok()) break;  // a sixth user keyword in this block may be a known one in the files
  }
  return std::nullopt;
}

}  // namespace km5tool
