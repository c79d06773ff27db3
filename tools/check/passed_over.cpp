// The words for a settings file passed over.
#include "tools/check/passed_over.h"

#include <pwd.h>

namespace km5tool {
namespace {

// Turns the reason a settings file was passed over into one sentence, naming the path or the owner
// where the reason turns on them. The owner is shown as name and number, such as "root (0)", or as
// the number alone when no account is found for it.
std::string user(uid_t uid) {
  const struct passwd* pw = ::getpwuid(uid);
  const std::string number = std::to_string(uid);
  // The name is copied at once, as a later getpwuid call may overwrite what pw points to.
  return pw ? std::string(pw->pw_name) + " (" + number + ")" : number;
}

}  // namespace

std::string passed_over_words(const host::PassedOver& p) {
  using Why = host::PassedOver::Why;
  const std::string& path = p.path;
  const std::string owner = user(p.owner);
  const std::string privileged =
      "passed over as if absent, as a program with privileges of its "
      "own reads only what nobody but root and its user could replace: ";
  switch (p.why) {
    case Why::kForeignLink:
      return "passed over as if absent: " + path +
             " is a link that another user put in a "
             "shared sticky folder, which is never followed";
    case Why::kForeignFile: return privileged + "it belongs to user " + owner;
    case Why::kWritableFile: return privileged + "its group or others may write it";
    case Why::kForeignFolder:
      return privileged + "the folder " + path + " on its path belongs to user " + owner;
    case Why::kWritableFolder:
      return privileged + "the folder " + path +
             " on its path may be written by its group or "
             "others";
    case Why::kForeignEntry:
      return privileged + path + ", in a shared sticky folder on its path, belongs to user " +
             owner;
    // This reason has no words of its own and falls through to the plain sentence below.
    case Why::kNone: break;
  }
  return "passed over as if absent";
}

}  // namespace km5tool
