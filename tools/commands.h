// The km5 command: one entry per sub-command.
#pragma once

#include <string>
#include <vector>

#include "host/text.h"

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
inline constexpr int kOutputError = 74;  // standard output could not be written

const std::vector<Command>& commands();
// Prints "km5: COMMAND: WHY" and the usage line on standard error; gives kUsage.
int usage_error(const char* command, const std::string& why, const char* usage);

int query_command(const Args& args);
void query_help();
int show_command(const Args& args);
void show_help();
int brand_command(const Args& args);
void brand_help();
int check_command(const Args& args);
void check_help();
int diff_command(const Args& args);
void diff_help();

// Names and messages are printed through host::escaped, so that no byte of a file name or
// argument acts on the terminal.
using host::escaped;

}  // namespace km5tool
