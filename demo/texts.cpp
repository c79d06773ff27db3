// Page texts. Lines end in CR LF; the viewer wraps longer lines.
#include "demo/texts.h"

#include "demo/stuff.h"

#include "host/dosfile.h"
#include "host/text.h"
#include "settings/query.h"

namespace direva {
namespace {

// Builds the texts of the two read-only pages as single strings, which demo/pages.cpp hands to the
// viewer. promotext joins three fixed parts; demotext queries the CFGFILE, LOGFILE and USERID
// slots and weaves their values, and the contents of the two files, into its walk-through. readcfg
// and readlog share read_viewed, which gives a message in place of a file that does not exist.
// Long paragraphs are left for the viewer to wrap, while text whose breaks and indents must stay
// goes through lines().
constexpr const char* kEol = "\r\n";
// The bound handed to read_whole_file for one quoted file. It does not cover the finished page,
// which adds its own text and quotes two files.
constexpr std::size_t kMemoLimit = 65516;

std::string value(const char* keyword) { return km5::value_of(keyword); }

// Joins lines with CR LF after each.
std::string lines(std::initializer_list<const char*> list) {
  // The last line gets its CR LF too, so whatever is appended next starts on a fresh line. An
  // empty string in the list gives a blank line.
  std::string out;
  for (const char* l : list) out += std::string(l) + kEol;
  return out;
}

std::string read_viewed(const std::string& name) {
  // The message is returned as if it were the contents, so the page still opens and names the file
  // it looked for.
  if (!host::file_exists(name)) return name + " is missing!!";
  // A read that yields no value becomes an empty text, and the page then quotes nothing at this
  // place.
  std::string text = host::read_whole_file(name, kMemoLimit).value_or("");
  // 26 is Ctrl-Z, the end-of-file mark of DOS text files; a single one at the very end is dropped
  // so that it does not reach the viewer. The test for an empty text must come first, because
  // back() needs at least one character.
  if (!text.empty() && text.back() == 26) text.pop_back();
  return text;
}

}  // namespace

// The slot is queried and the file read at each call, so opening the page again picks up an edit
// made to the file meanwhile.
std::string readcfg() { return read_viewed(value("CFGFILE")); }
std::string readlog() { return read_viewed(value("LOGFILE")); }

namespace {

// The product and what it is for.
std::string promo_intro() {
  std::string t;
  t += std::string(22, ' ') + "Kalimor for Clipper 5" + kEol + kEol;
  t += "Kalimor was the first library specifically designed to control your Clipper "
       "environment. Now, Kalimor for Clipper 5 goes way beyond anything possible before.";
  // The first break ends the paragraph and the second leaves a blank line. One of the two has to
  // be a std::string, since two character pointers cannot be added.
  t += std::string(kEol) + kEol;
  t += "Kalimor tells your Clipper programs where to find your SET CLIPPER values: inside the "
       "executable itself, in a designated file, or in an environment variable of your "
       "choice. You decide which source wins, and your programs never need to change.";
  t += std::string(kEol) + kEol;
  return t;
}

// Its three ways of control (branding, files, variables) and its other benefits.
std::string promo_methods() {
  std::string t;
  // All of this is fixed text: the count of 28 slots, the five user keywords and the names
  // DEFAULT.CFG, USER.LOG and DIREVA are not queried, so they have to be changed by hand when the
  // slots or the demo's own settings change. "Above" refers to the settings panel, which stays
  // visible because the viewer starts at row 14, below the panel's last row, 12.
  t += lines({
      "   1) SET CLIPPER values can be placed inside your EXE file by a process ",
      "   called \"branding\". The library creates 28 slots in your program: the",
      "   host settings such as F, E, X and SWAPPATH, the library's own controls",
      "   and five keywords of your own. Branding writes values into those slots,",
      "   so that the program carries its settings wherever it goes. You can brand",
      "   from an interactive menu like the one above, or",
      "   from the command line, entering only those values you need. Branded",
      "   values take effect the next time the program starts; nothing has to be",
      "   installed beside it, and a copy on a diskette or a file server starts",
      "   with the same settings.",
      "",
      "   2) SET CLIPPER values can also be controlled using two kinds of ",
      "   easily modified files:",
      "      - configuration files, plain text lines of keywords and values",
      "        (look for CFGFILE: DEFAULT.CFG on the screen above);",
      "      - user log files, which give every user or workstation its own",
      "        configuration file (look for LOGFILE: USER.LOG, set up",
      "        with three user names and CFG files).",
      "   With these files it is easy to:",
      "      - test your application on new machines, trying settings without",
      "        branding anything;",
      "      - set up networks, where each workstation needs settings of its own;",
      "      - maintain networks, changing one file instead of every program.",
      "   Comments start with # and run to the end of the line, so each file can",
      "   say why a value is what it is. A user without an entry of their own",
      "   gets the configuration file of the DEFAULT entry.",
      "",
      "   3) Kalimor uses DOS environment variables as its third method of ",
      "   control:",
      "      - EVAR names the variable that takes the place of CLIPPER (look for",
      "        EVAR: DIREVA in the upper right corner). In this demo,",
      "        SET DIREVA= will allow you ",
      "        to pass values, while SET CLIPPER= will have no effect. ",
      "      - USERID names the variable that holds the user or workstation id",
      "        that the user log looks up (look for USERID: USER under EVAR).",
      "   Values given on the command line after // win over all of these, so a",
      "   single run can always be started with settings of its own.",
      "",
      "Kalimor for Clipper 5 offers lots of other benefits, as well:",
      "   - serial numbers branded into the executable, stored scrambled, so that",
      "     every copy you ship can carry its own;",
      "   - five user defined keywords for your application's own configuration,",
      "     set by branding, configuration files, DIREVA or the command line;",
      "   - every setting readable through function calls, so that a program can",
      "     check the F setting against the file handles really available, or",
      "     find the TEMPPATH or SWAPPATH path for its temporary files.",
      "",
  });
  return t;
}

// The settings' order, and why it helps.
std::string promo_closing() {
  std::string t;
  t += "Because every setting travels inside the program, the old troubles of a missing or "
       "mistyped SET CLIPPER line in somebody's start-up file are gone: the program starts with "
       "the values it was branded with, and any file, variable or argument you add only "
       "refines them.";
  t += std::string(kEol) + kEol;
  // The order of the sources is only told here, not taken from the code that applies it. A change
  // to that order must be repeated in this paragraph and in promo_methods, which says that the
  // command line wins.
  t += "Settings come together in a fixed order: the branded values first, then the "
       "branded configuration file, the file chosen by the user log, the file and the values "
       "named in the variable that EVAR names, and last the // arguments of the command line. "
       "Each source only changes the settings it names, and a source that is missing is "
       "simply passed over, so a program always starts.";
  t += std::string(kEol) + kEol;
  t += "Support calls about file handles, swap paths and memory settings are among the most "
       "common and the hardest to diagnose from a distance. Kalimor puts you back in control "
       "of the environment, and the settings panel shows at a glance what a program really "
       "received. Kalimor solve some pretty tough problems--it's great at preventing them, too!";
  return t;
}

}  // namespace

// The first two parts each end with a blank line, which sets off the part after them; the closing
// part comes last and adds no break of its own.
std::string promotext() { return promo_intro() + promo_methods() + promo_closing(); }

namespace {

// What the demo is, before the walk through its files.
std::string demo_intro() {
  std::string t;
  t += std::string(14, ' ') + "Kalimor for Clipper 5 Demonstration Program " + kEol + kEol;
  // The keys described here are those of kmget, where Ctrl-C is made to read as Esc so that it
  // leaves without saving. The name direva.exe is written out rather than taken from kBrandedFile,
  // so the two must be kept in step.
  t += lines({
      "This demonstration program and its companion script rundemo show how",
      "Kalimor works: what a program receives, and where each value comes from.",
      "",
      "The top half of the screen repeats the branding menu of the Kalimor",
      "brander: it shows all 28 slots of this program, and the Edit item lets you",
      "change them in a form similar to the Clipper GET system. In that form",
      "PgDn saves (so does Enter on the last field): it brands direva.exe in",
      "this folder. Esc or Ctrl-C leaves the form without saving anything.",
      "",
      "The brander can also be run from the shell:",
      "   km5 brand <filename> [KEYWORD=VALUE for all the settings you want] ",
      "",
      "The brander km5 stands in this folder beside the demo, so it can brand ",
      "copies of the demo and programs of your own: ./km5 brand FILE F=40 E=0",
      "",
      "The rest of this text explains configuration files, the user log file and",
      "the USERID variable, using the files this copy of the demo reads.",
      "",
      "./rundemo shows the library in action, running the demo as different users",
      "and passing values through EVAR, the variable that replaces CLIPPER.",
      "",
      "We hope you enjoy using these demos of Kalimor for Clipper 5.",
      "",
  });
  // A rule of 75 characters is one short of the viewer's 76 columns (2 to 77), so a longer one
  // could wrap.
  t += std::string(75, '*') + kEol + kEol;
  return t;
}

// The configuration file and the user log in use, quoted.
std::string demo_files(const std::string& cfg, const std::string& log) {
  std::string t;
  // cfg only fills the sentences; readcfg queries the slot again for the file to quote. The name
  // shown and the contents below it therefore agree as long as the slot keeps its value between
  // the two queries.
  t += "Let's begin by looking at the current CFG file. As you can see, the CFGFILE slot "
       "currently contains the file name " + cfg + ". " + "The contents of " + cfg +
       " look like this: " + kEol + kEol + readcfg() + kEol;
  // The break after the quoted log ends a last line that has none of its own; when the file
  // already ends in CR LF, it gives a blank line instead.
  t += "Next, notice that the LOGFILE slot has been assigned the file name " + log + ". " +
       "If we look at " + log + ", we'll find the following: " + kEol + kEol + readlog() + kEol;
  return t;
}

// How the USERID variable chooses a user's configuration file.
std::string demo_users(const std::string& user) {
  std::string t;
  // Here user is the name of an environment variable, not of a person: when the USERID slot holds
  // USER, the commands below read "export USER=CLERK" and "export USER=TEST".
  t += "The USERID slot (upper right) contains the value " + user + ". " +
       "Kalimor reads the environment variable of that name and looks its value up in the "
       "user log. Each line of the log names a user and a configuration file, and the shell "
       "chooses a line as follows: " +
       kEol + "    export <USERID>=<LOGFILE_ENTRY>" + kEol + kEol;
  // CLERK and TEST are fixed words, not looked up in the log quoted above, so the steps work only
  // while the log in use has entries of these names.
  t += "Go back up and notice that our Log File contains an entry for CLERK. "
       "If you want to use his Configuration File, just type the following:" +
       std::string(kEol) + "     export " + user + "=CLERK" + kEol + kEol +
       "Or, if you want to use the configuration file for TEST, type:" + kEol + "     export " +
       user + "=TEST" + kEol + kEol;
  t += lines({
      "Then start the demo again (./direva.exe), and you will see two changes:",
      "  1) the CFGFILE slot shows us the name of the new Configuration File.",
      "  2) every slot that the new file names shows the file's value instead of",
      "     the value branded into the program.",
      "(By the way, ./rundemo does exactly what we're describing above.)",
      "",
  });
  // Only the variable's name is filled in here; USER_NAME and P_STATION appear on the page as
  // written.
  t += "On a network, you'd usually add a line to the login script of the shell (such as "
       "a file in /etc/profile.d) that looks something like this:" +
       std::string(kEol) + "    export " + user + "=USER_NAME" + kEol + " or export " + user +
       "=P_STATION" + kEol + kEol;
  t += "Every workstation then finds its own entry in the user log, and with it its own "
       "configuration file, while all of them run the very same program.";
  t += std::string(kEol) + kEol;
  t += "To learn even more about Kalimor, just type ./rundemo at the shell prompt.";
  return t;
}

}  // namespace

std::string demotext() {
  const std::string cfg = value("CFGFILE");
  // Trailing spaces would leave gaps before the punctuation of the sentences. For USERID they
  // would also part the name from the "=" in the export commands, which a shell would then no
  // longer read as one assignment.
  const std::string log(host::drop_trailing_spaces(value("LOGFILE")));
  const std::string user(host::drop_trailing_spaces(value("USERID")));
  // The order matters to the wording: demo_users sends the reader back up to the log that
  // demo_files has quoted.
  return demo_intro() + demo_files(cfg, log) + demo_users(user);
}

}  // namespace direva
