/* The C interface used from C: values, names and sources with the caller's buffers, then brands
 * of a copy of this very program, which is run to show the branded value. */
#include <kalimor/settings_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Both CHECK and expect add to this count and carry on, so one run reports every failed check;
   main turns it into the exit status. */
static int failures;

/* The do-while makes the macro a single statement, usable under an if without braces. The
   condition runs exactly once, so calls with effects, such as a brand, may stand inside it. */
#define CHECK(cond)                                                  \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

struct answer {
  int kind;
  const char* text;
};

/* The kind and the text must both match. Callers pass the library call and its buffer as arguments
   of one call: the order of evaluation does not matter, because only the pointer is passed and the
   text is read in here. */
static void expect(const char* what, int kind, const char* buf, struct answer want) {
  if (kind != want.kind || strcmp(buf, want.text) != 0) {
    fprintf(stderr, "%s: got %d \"%s\", want %d \"%s\"\n", what, kind, buf, want.kind, want.text);
    ++failures;
  }
}

/* Relies on main's setup: F comes from A.CFG, E from DIREVA and X from the argument list. Keywords
   match by exact case, so "noidle" answers NULL although NOIDLE is on. */
static void check_values(void) {
  static const struct {
    const char* keyword;
    struct answer want;
  } cases[] = {
      {"F", {KALIMOR_TEXT, "12"}},      {"NOIDLE", {KALIMOR_ON, "ON"}},
      {"INFO", {KALIMOR_OFF, "OFF"}},   {"noidle", {KALIMOR_NULL, "NULL"}},
      {"E", {KALIMOR_TEXT, "7"}},       {"X", {KALIMOR_TEXT, "3"}},
      {"EVAR", {KALIMOR_TEXT, "DIREVA"}},
  };
  char buf[64];
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int kind = kalimor_value(cases[i].keyword, buf, sizeof buf, NULL);
    expect(cases[i].keyword, kind, buf, cases[i].want);
  }
  expect("NULL keyword", kalimor_value(NULL, buf, sizeof buf, NULL), buf, (struct answer){KALIMOR_NULL, "NULL"});
  /* Slot 14 is F, so number and keyword must give the same answer; 0 and 29 lie just outside the
     slots 1 to 28. */
  expect("slot 14", kalimor_value_n(14, buf, sizeof buf, NULL), buf, (struct answer){KALIMOR_TEXT, "12"});
  expect("slot 0", kalimor_value_n(0, buf, sizeof buf, NULL), buf, (struct answer){KALIMOR_NULL, "NULL"});
  expect("slot 29", kalimor_value_n(29, buf, sizeof buf, NULL), buf, (struct answer){KALIMOR_NULL, "NULL"});
}

/* The expected line numbers follow the order of main's A.CFG, and "arg:2" is the index of "//X:3"
   in its argument array. */
static void check_sources_and_names(void) {
  static const struct {
    int number;
    struct answer want;
  } cases[] = {
      {14, {KALIMOR_SOURCE_CONFIG, "cfg:A.CFG:1"}},     {4, {KALIMOR_SOURCE_CONFIG, "cfg:A.CFG:2"}},
      {13, {KALIMOR_SOURCE_ENVIRONMENT, "env:DIREVA"}}, {15, {KALIMOR_SOURCE_ARGUMENT, "arg:2"}},
      {17, {KALIMOR_SOURCE_BRANDED, "branded"}},        {0, {KALIMOR_SOURCE_UNKNOWN, "unknown"}},
  };
  char buf[64];
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    expect("source", kalimor_source(cases[i].number, buf, sizeof buf, NULL), buf, cases[i].want);
  }
  expect("name 24", kalimor_name(24, buf, sizeof buf, NULL), buf, (struct answer){1, "DIREVA"});
  /* An empty name still returns 1, which tells an unnamed user slot from a number that is no slot. */
  expect("name 25", kalimor_name(25, buf, sizeof buf, NULL), buf, (struct answer){1, ""});
  expect("name 30", kalimor_name(30, buf, sizeof buf, NULL), buf, (struct answer){0, "NULL"});
}

static void check_buffers(void) {
  char small[3] = "zz";
  size_t length = 99;
  CHECK(kalimor_value("EVAR", small, sizeof small, &length) == KALIMOR_TEXT);
  /* Three bytes hold two characters and the closing zero, while length reports the full six of
     "DIREVA". */
  CHECK(strcmp(small, "DI") == 0 && length == 6);
  /* Reset so that a length left over from the call before cannot pass the next check. */
  length = 99;
  CHECK(kalimor_value("EVAR", NULL, 0, &length) == KALIMOR_TEXT && length == 6);
  CHECK(kalimor_name(9, small, 1, &length) == 1 && small[0] == '\0' && length == 9);
}

static int copy_file(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  FILE* out = fopen(to, "wb");
  char chunk[65536];
  size_t n;
  int ok = in && out;
  while (ok && (n = fread(chunk, 1, sizeof chunk, in)) > 0) ok = fwrite(chunk, 1, n, out) == n;
  if (in) fclose(in);
  /* Buffered bytes may reach the disk only at fclose, so its failure counts as a failed copy. */
  if (out && fclose(out) != 0) ok = 0;
  return ok;
}

/* What the copy says F is, with nothing in its environment to override its branded value. */
static void expect_copy_says(const char* want) {
  /* Starts empty so that the comparison below stays defined when popen or fgets fails. */
  char line[64] = "";
  FILE* p = popen("env -u DIREVA -u CLIPPER ./copy --print F", "r");
  CHECK(p && fgets(line, sizeof line, p));
  if (p) pclose(p);
  if (strcmp(line, want) != 0) {
    fprintf(stderr, "copy --print F: got \"%s\", want \"%s\"\n", line, want);
    ++failures;
  }
}

static void check_brand(void) {
  char id[16];
  kalimor_brand_result r;
  kalimor_pair good[] = {{"f", "40"}};
  kalimor_pair bad[] = {{"F", "50"}, {"F", "5x"}};
  kalimor_pair null_value[] = {{"F", NULL}};
  kalimor_name(24, id, sizeof id, NULL);
  /* A file made by fopen has no execute permission, and the shell must be able to run the copy. */
  CHECK(copy_file("/proc/self/exe", "copy") && chmod("copy", 0755) == 0);

  CHECK(kalimor_brand("copy", good, 1, id, 1, &r) == 0 && r.code == 0 && r.pair == 0 && !r.cause[0]);
  expect_copy_says("40\n");
  /* The first pair is valid, the second is not: the whole brand is refused, and the copy must
     still say 40 further down. */
  CHECK(kalimor_brand("copy", bad, 2, id, 1, &r) == -10 && r.pair == 2 && r.cause[0]);
  /* The identifier is compared by case; pair is 0 because no single pair is at fault. */
  CHECK(kalimor_brand("copy", good, 1, "direva", 1, &r) == -8 && r.pair == 0 && r.cause[0]);
  CHECK(kalimor_brand("missing", good, 1, id, 1, &r) == -2);
  CHECK(kalimor_brand(NULL, good, 1, id, 1, &r) == -1);
  CHECK(kalimor_brand("copy", null_value, 1, id, 1, &r) == -10 && r.pair == 1);
  CHECK(kalimor_brand("missing", NULL, 0, id, 0, NULL) == -2);
  expect_copy_says("40\n");

  /* A slip of a slot name is refused with the name it may mean; a new user keyword only when
   * asked for. */
  kalimor_pair slip[] = {{"F", "41"}, {"swapath", "c:\\swap"}};
  CHECK(kalimor_brand("copy", slip, 2, id, 1, &r) == -10 && r.pair == 2 &&
        strstr(r.cause, "(nearest: SWAPPATH)"));
  /* Asking to keep the file times does not also permit new keywords. */
  CHECK(kalimor_brand_ex("copy", slip, 2, id, KALIMOR_BRAND_KEEP_TIMES, &r) == -10);
  expect_copy_says("40\n");
  kalimor_pair added[] = {{"COLOR", "BLUE"}};
  CHECK(kalimor_brand_ex("copy", added, 1, id, KALIMOR_BRAND_NEW_KEYWORDS, &r) == 0);
  CHECK(kalimor_brand("copy", added, 1, id, 1, &r) == 0); /* a user keyword of the file now */

  const char* unknown[] = {"F", "NOSUCH"};
  const char* with_null[] = {"F", NULL};
  const char* f_only[] = {"f"};
  CHECK(kalimor_unset("copy", unknown, 2, id, 1, &r) == -10 && r.pair == 2 && r.cause[0]);
  CHECK(kalimor_unset("copy", with_null, 2, id, 1, &r) == -10 && r.pair == 2);
  CHECK(kalimor_unset(NULL, f_only, 1, id, 1, &r) == -1);
  expect_copy_says("40\n");
  CHECK(kalimor_unset("copy", f_only, 1, id, 1, &r) == 0 && r.code == 0 && !r.cause[0]);
  expect_copy_says("NULL\n");
}

int main(int argc, char** argv) {
  /* Must come before any setup: the branded copy runs this same main, and without this branch it
     would start the whole test again. */
  if (argc == 3 && strcmp(argv[1], "--print") == 0) {
    char buf[64];
    /* A count of 1 hides "--print" and the keyword from the library. */
    kalimor_init(1, (const char* const*)argv, 0);
    kalimor_value(argv[2], buf, sizeof buf, NULL);
    printf("%s\n", buf);
    return 0;
  }
  /* A writable array, because mkdtemp replaces the X's in place. Exit status 2 marks a failed
     setup, 1 failed checks. */
  char dir[] = "/tmp/kalimor-c-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 2;
  FILE* cfg = fopen("A.CFG", "wb");
  if (!cfg) return 2;
  fputs("F=12\r\nNOIDLE\r\n", cfg);
  fclose(cfg);
  /* The environment must be ready before the first query, which resolves the settings once. */
  setenv("DIREVA", "CFGFILE:A.CFG;E:7", 1);
  unsetenv("USER");
  unsetenv("CLIPPER");

  const char* args[] = {argv[0], "-x", "//X:3", NULL};
  CHECK(kalimor_init(3, args, KALIMOR_SOURCES | KALIMOR_SOURCE_LINES) == 0);
  check_values();
  {
    char buf[64];
    CHECK(kalimor_path("CFGFILE", buf, sizeof buf, NULL) == KALIMOR_TEXT &&
          strcmp(buf, "A.CFG") == 0);
    CHECK(kalimor_path_n(23, buf, sizeof buf, NULL) == KALIMOR_TEXT && strcmp(buf, "A.CFG") == 0);
    CHECK(kalimor_path("NOIDLE", buf, sizeof buf, NULL) == KALIMOR_NULL &&
          strcmp(buf, "NULL") == 0);
    CHECK(kalimor_path(NULL, buf, sizeof buf, NULL) == KALIMOR_NULL);
  }
  /* Once resolved, a second init is refused and changes nothing. */
  const char* late[] = {argv[0], "//X:9", NULL};
  /* Had this taken effect, the source of X checked next would read "arg:1" instead of "arg:2". */
  CHECK(kalimor_init(2, late, 0) == KALIMOR_RESOLVED);
  check_sources_and_names();
  check_buffers();
  check_brand();

  unlink("A.CFG");
  unlink("copy");
  /* The directory is left first and must be empty, hence the two unlinks before. */
  if (chdir("/") == 0) rmdir(dir);
  if (failures) fprintf(stderr, "%d failed\n", failures);
  return failures ? 1 : 0;
}
