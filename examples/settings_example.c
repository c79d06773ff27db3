/* Prints some of its own settings and where they came from; given a file name, copies itself
 * there and brands the copy with F=40 and SWAPPATH=C:\SWAP, which the copy shows when it runs. */
#include <kalimor/settings_c.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

static int copy_self(const char* to) {
  FILE* in = fopen("/proc/self/exe", "rb");
  FILE* out = fopen(to, "wb");
  char chunk[65536];
  size_t n;
  int ok = in && out;
  while (ok && (n = fread(chunk, 1, sizeof chunk, in)) > 0) ok = fwrite(chunk, 1, n, out) == n;
  if (in) fclose(in);
  if (out && fclose(out) != 0) ok = 0;
  return ok;
}

int main(int argc, char** argv) {
  static const char* const keywords[] = {"F", "SWAPPATH", "NOIDLE", "EVAR"};
  char text[64], id[16];
  kalimor_init(argc, (const char* const*)argv, KALIMOR_SOURCES);
  for (size_t i = 0; i < sizeof keywords / sizeof keywords[0]; ++i) {
    kalimor_value(keywords[i], text, sizeof text, NULL);
    printf("%-8s %s\n", keywords[i], text);
  }
  kalimor_source(14, text, sizeof text, NULL);
  printf("F came from %s\n", text);

  if (argc < 2 || strncmp(argv[1], "//", 2) == 0) return 0;
  if (!copy_self(argv[1]) || chmod(argv[1], 0755) != 0) {
    fprintf(stderr, "cannot copy myself to %s\n", argv[1]);
    return 1;
  }
  kalimor_pair pairs[] = {{"F", "40"}, {"SWAPPATH", "c:\\swap"}};
  kalimor_brand_result result;
  /* The identifier is the name of the first user keyword, the same in the copy as in us. */
  kalimor_name(24, id, sizeof id, NULL);
  if (kalimor_brand(argv[1], pairs, 2, id, 1, &result) != 0) {
    fprintf(stderr, "branding %s failed (%d): %s\n", argv[1], result.code, result.cause);
    return 1;
  }
  printf("branded %s: run it to see F and SWAPPATH\n", argv[1]);
  return 0;
}
