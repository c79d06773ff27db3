// Fuzz target: user log processing. Input: a scenario (support/scenario.h) whose USER value is
// the user id and whose files hold USER.LOG and the configuration files it may name.
#include <cstdint>

#include "host/memory.h"
#include "host/file/sysops.h"
#include "settings/cfgfile.h"
#include "support/block.h"
#include "support/check.h"
#include "support/memfs.h"
#include "support/model.h"
#include "support/scenario.h"

// Runs the user log processing on a staged scenario and compares the outcome with a model of the
// rules. The real code goes first, under the in-memory files and a planted allocation failure;
// leaks are checked next, and then the model starts from the same earlier image and must agree on
// the result and the final block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kfuzz::Scenario s = kfuzz::parse_scenario(data, size);
  const std::string context = kfuzz::describe(s);
  kfuzz::MemFs& fs = kfuzz::stage(s);

  kfuzz::fresh_block(s.variant);
  km5::state().first_query = false;
  // Taken after first_query is cleared, so that the model starts from the same state as the code.
  const km5::Image before = kfuzz::current_image();
  const std::size_t live = host::mem_counters().live_blocks;
  kfuzz::DescriptorProbe probe;
  bool opened;
  {
    // Both scoped objects end with this block, before the leak checks and the model run.
    host::ScopedSysOps seam(&fs);
    host::ScopedAllocFailure failing(host::nth_allocation_fails(s.fail_allocation));
    opened = km5::process_user_log();
  }

  KF_CHECK(fs.open_handles() == 0, "file left open: %s", context.c_str());
  KF_CHECK(probe.still_free(), "a real file left open: %s", context.c_str());
  KF_CHECK(host::mem_counters().live_blocks == live, "memory left taken: %s", context.c_str());
  kfuzz::check_block(before, "user log");

  kfuzz::model::Block model(before);
  kfuzz::model::World world{&fs, {}, s.fail_allocation};
  bool expected = kfuzz::model::Resolver(model, world).process_user_log();
  KF_CHECK(opened == expected, "user log %s opened, the rules say %s: %s", opened ? "was" : "was not",
           expected ? "yes" : "no", context.c_str());
  kfuzz::compare_block(model.image(), "user log", context);
  return 0;
}
