// Environment values and the program's argument list as the host's start-up keeps them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The text after "=" of the variable whose name equals name exactly; "" when there is none.
std::string env_value(std::string_view name);

// The argument list, the program name first.
const std::vector<std::string>& args();
void set_args(std::vector<std::string> list);

}  // namespace host
