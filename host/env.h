// Environment values and the program's argument list as the host's start-up keeps them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The text after "=" of the variable whose name equals name exactly; "" when there is none.
std::string env_value(std::string_view name);

// Whether the program runs in the kernel's secure-execution mode (AT_SECURE): set-user-id,
// set-group-id or with file capabilities, so that its environment, arguments and current
// directory belong to a user whom its greater rights must not serve.
bool secure_execution();

// Answers secure_execution() with secure while it lives, for tests.
class ScopedSecureExecution {
 public:
  explicit ScopedSecureExecution(bool secure);
  ~ScopedSecureExecution();
  ScopedSecureExecution(const ScopedSecureExecution&) = delete;
  ScopedSecureExecution& operator=(const ScopedSecureExecution&) = delete;

 private:
  int previous_;
};

// The argument list, the program name first.
const std::vector<std::string>& args();
void set_args(std::vector<std::string> list);

}  // namespace host
