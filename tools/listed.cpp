// Around a list of files.
#include "tools/listed.h"

#include <algorithm>
#include <cstdio>

#include "brander/brand.h"
#include "tools/json.h"
#include "tools/stored.h"

namespace km5tool {
namespace {

// Runs one action over a list of files and keeps count while it goes. Each file's block is read
// first: a good one goes to the caller's action, a failed one is reported, and either way its
// status enters the tally, so one bad file does not stop the rest. The tally is printed last and
// its worst status becomes the result.
struct ListTally {
  std::size_t files = 0, ok = 0;
  int worst = 0;  // the highest exit status of the files
  void count(int status) {
    ++files;
    if (status == 0) ++ok;
    // Statuses 0, 4 and 1 leave files 3, ok 1 and worst 4.
    worst = std::max(worst, status);
  }
  void print(bool json) const;
};

void ListTally::print(bool json) const {
  if (json) {
    std::printf("{\"summary\": {\"files\": %zu, \"ok\": %zu, \"not_ok\": %zu, \"status\": %d}}\n",
                files, ok, files - ok, worst);
  } else {
    std::printf("summary: %zu %s: %zu with status 0, worst status %d\n", files,
                files == 1 ? "file" : "files", ok, worst);
  }
}

// {"file", "error", "code", "status"} on one line, for a file whose block could not be read.
std::string failure_json(const std::string& file, const km5brand::Result& r) {
  const int code = r.value();
  return "{" + json::text_member("file", file) + ", " + json::text_member("error", r.cause) +
         ", \"code\": " + std::to_string(code) + ", \"status\": " + std::to_string(-code) + "}";
}

}  // namespace

int for_each_block(const std::vector<std::string>& files, bool json,
                   const std::function<int(const std::string&, km5brand::StoredBlock&)>& each) {
  ListTally tally;
  for (const std::string& file : files) {
    km5brand::StoredBlock block;
    km5brand::Result r = read_stored_warned(file, block);
    if (r.ok()) {
      tally.count(each(file, block));
      continue;
    }
    tally.count(report_failure(r));
    if (json) std::printf("%s\n", failure_json(file, r).c_str());
  }
  tally.print(json);
  return tally.worst;
}

std::string one_line(std::string doc) {
  // remove only moves the kept characters forward; erase then cuts off the leftover tail.
  doc.erase(std::remove(doc.begin(), doc.end(), '\n'), doc.end());
  return doc;
}

}  // namespace km5tool
