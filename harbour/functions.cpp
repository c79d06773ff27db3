// KM5VALUE, KM5NAME, KM5SOURCE and KM_BRAND as functions of Clipper code: the Harbour parameters
// become the host items the library's callable functions take, and their result goes back
// through the run time's return operations. A wrong argument type reaches the library as it is,
// which answers it with "NULL", "unknown" or KM_BRAND's code; no call raises a run-time error.
#include <string>
#include <vector>

#include "brander/brand.h"
#include "harbour/lookups.h"
#include "hbapi.h"
#include "hbapiitm.h"
#include "host/extend.h"
#include "kalimor/settings.h"
#include "settings/query.h"

namespace {

// KM_BRAND reads two levels of arrays (the pairs, each a pair); a deeper array is an element
// that is no string, however it is filled, and stopping there also ends a cyclic array.
constexpr int kArrayDepth = 2;

host::Item to_item(PHB_ITEM item, int depth) {
  if (!item) return {};
  if (HB_IS_STRING(item)) return host::Item::text({hb_itemGetCPtr(item), hb_itemGetCLen(item)});
  if (HB_IS_NUMERIC(item)) return host::Item::number(hb_itemGetND(item));
  if (HB_IS_LOGICAL(item)) return host::Item::logical(hb_itemGetL(item));
  if (HB_IS_ARRAY(item)) {
    host::Array elements;
    if (depth < kArrayDepth) {
      HB_SIZE n = hb_arrayLen(item);
      for (HB_SIZE i = 1; i <= n; ++i) {
        elements.push_back(to_item(hb_arrayGetItemPtr(item, i), depth + 1));
      }
    }
    return host::Item::array(std::move(elements));
  }
  // Dates, blocks, hashes, objects and NIL: a type the functions take nowhere.
  return {};
}

host::Frame frame_of_call() {
  std::vector<host::Item> args;
  int count = hb_pcount();
  for (int i = 1; i <= count; ++i) args.push_back(to_item(hb_param(i, HB_IT_ANY), 0));
  return host::Frame(std::move(args));
}

void return_text(const host::Frame& frame) {
  const std::string& text = frame.result().str();
  hb_retclen(text.data(), text.size());
}

}  // namespace

HB_FUNC(KM5VALUE) {
  km5harbour::start();
  host::Frame frame = frame_of_call();
  km5::km5value(frame);
  return_text(frame);
}

HB_FUNC(KM5NAME) {
  host::Frame frame = frame_of_call();
  km5::km5name(frame);
  return_text(frame);
}

// Where slot nNumber got its value: "branded", "cfg:FILE", "log:FILE", "env:NAME", "arg:N";
// "unknown" for anything but a number of 1 to 28, which counts as KM5VALUE counts it.
HB_FUNC(KM5SOURCE) {
  km5harbour::start();
  PHB_ITEM item = hb_param(1, HB_IT_NUMERIC);
  const double n = item ? hb_itemGetND(item) : 0;
  const int number = n >= 1 && n < kalimor::slot_count + 1 ? static_cast<int>(n) : 0;
  const std::string text = kalimor::source(number).str();
  hb_retclen(text.data(), text.size());
}

HB_FUNC(KM_BRAND) {
  host::Frame frame = frame_of_call();
  km5brand::km_brand(frame);
  hb_retni(static_cast<int>(frame.result().num()));
}
