// A real program linked with the library: its host record shows that the install ran before the
// host's first query, and that CLIPPER is no longer read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The three variables are dropped first, so a test sees only what it sets itself. Both parameters
// reach a shell as they are, so a value with a semicolon needs its own quotes. Standard error is
// merged into the result, and a failed popen gives an empty string.
std::string run(const std::string& env, const std::string& args = "") {
  std::string command = "env -u DIREVA -u CLIPPER -u USER " + env + " " HOSTPROBE " " + args + " 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(Program, HostTakesFFromTheEvarVariableNotClipper) {
  std::string out = run("DIREVA='F:40;INFO' CLIPPER='F:99;NOIDLE'");
  EXPECT_NE(out.find("host\tF\t40\n"), std::string::npos) << out;
  EXPECT_NE(out.find("host\tNOIDLE\t0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("KM5VALUE(F)=40\n"), std::string::npos) << out;
  EXPECT_LT(out.find("host\tF"), out.find("KM5VALUE")) << "the record is printed before MAIN";
}

TEST(Program, ClipperIsIgnoredAndSilentWithoutInfo) {
  std::string out = run("CLIPPER='F:99;INFO'");
  // The whole output is compared, so a single record line on either stream fails it.
  EXPECT_EQ(out, "KM5VALUE(F)=NULL\n");
}

// Uses std::system because run discards the status that pclose returns.
TEST(Program, MainsStatusIsTheProgramsExitStatus) {
  for (int status : {0, 3}) {
    std::string command = "env -u DIREVA " HOSTPROBE " status=" + std::to_string(status) + " >/dev/null";
    int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << status;
    EXPECT_EQ(WEXITSTATUS(rc), status);
  }
}

TEST(Program, ArgumentsReachTheHostThroughTheSlots) {
  std::string out = run("DIREVA=F:40", "//F:41 //INFO");
  // The variable says 40 and the argument 41: the argument wins.
  EXPECT_NE(out.find("host\tF\t41\n"), std::string::npos) << out;
}

}  // namespace
