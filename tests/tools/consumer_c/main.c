/* Prints two settings through the C interface, as the C++ consumer does. */
#include <stdio.h>

#include <kalimor/settings_c.h>

int main(int argc, char** argv) {
  char f[40], evar[40];
  if (kalimor_init(argc, (const char* const*)argv, 0) != 0) return 1;
  kalimor_value("F", f, sizeof f, NULL);
  kalimor_value("EVAR", evar, sizeof evar, NULL);
  printf("F=%s EVAR=%s\n", f, evar);
  return 0;
}
