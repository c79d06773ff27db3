/*
 * The terminal given back when a signal ends the program: its modes as they were before the
 * screen opened, the cursor shown, colours reset and the alternate screen left, then the
 * signal's own ending. Only calls that are safe in a signal handler run there.
 */

#include "hbapi.h"

#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static struct termios s_modes;
static int s_have_modes = 0;
static int s_alternate = 0;

static const int s_signals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                SIGABRT, SIGBUS,  SIGFPE, SIGPIPE};

static void give_back(int sig) {
  static const char s_plain[] = "\033[0m\033[?25h";
  static const char s_leave[] = "\033[?1049l";
  ssize_t n;

  if (s_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &s_modes);
  n = write(STDOUT_FILENO, s_plain, sizeof(s_plain) - 1);
  if (s_alternate) n = write(STDOUT_FILENO, s_leave, sizeof(s_leave) - 1);
  (void)n;
  /* SA_RESETHAND put the default action back: raising again ends the program as the signal
     does. */
  raise(sig);
}

/* DV_TTYKEEP( lAlternate ): remembers the terminal's modes at its first call, before the screen
   opens, and installs the handlers; called again once the screen is open, whose own handlers
   it replaces. */
HB_FUNC(DV_TTYKEEP) {
  struct sigaction sa;
  size_t i;

  if (!s_have_modes) s_have_modes = tcgetattr(STDIN_FILENO, &s_modes) == 0;
  s_alternate = hb_parl(1);
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = give_back;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (i = 0; i < sizeof(s_signals) / sizeof(s_signals[0]); ++i) sigaction(s_signals[i], &sa, NULL);
}
