// The km5 command: one entry per sub-command.
#pragma once

#include <string>
#include <vector>

namespace km5tool {

using Args = std::vector<std::string>;  // the sub-command's own arguments

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const Args& args);
  void (*help)();
};

// Exit statuses for km5's own errors (branding failures exit with |code|).
inline constexpr int kUsage = 64;

const std::vector<Command>& commands();

int query_command(const Args& args);
void query_help();
int show_command(const Args& args);
void show_help();
int brand_command(const Args& args);
void brand_help();
int check_command(const Args& args);
void check_help();

// Text made safe to print: control bytes (below 0x20, 0x7F) and bytes that are not part of a
// well-formed UTF-8 character are shown as \xHH.
std::string escaped(const std::string& text);

}  // namespace km5tool
