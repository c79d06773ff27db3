// Around a list of files.
#include "tools/listed.h"

#include <algorithm>
#include <cstdio>

#include "tools/json.h"

namespace km5tool {

void ListTally::count(int status) {
  ++files;
  if (status == 0) ++ok;
  worst = std::max(worst, status);
}

void ListTally::print(bool json) const {
  if (json) {
    std::printf("{\"summary\": {\"files\": %zu, \"ok\": %zu, \"not_ok\": %zu, \"status\": %d}}\n",
                files, ok, files - ok, worst);
  } else {
    std::printf("summary: %zu %s: %zu with status 0, worst status %d\n", files,
                files == 1 ? "file" : "files", ok, worst);
  }
}

std::string failure_json(const std::string& file, const km5brand::Result& r) {
  const int code = r.value();
  return "{" + json::text_member("file", file) + ", " + json::text_member("error", r.cause) +
         ", \"code\": " + std::to_string(code) + ", \"status\": " + std::to_string(-code) + "}";
}

std::string one_line(std::string doc) {
  doc.erase(std::remove(doc.begin(), doc.end(), '\n'), doc.end());
  return doc;
}

}  // namespace km5tool
