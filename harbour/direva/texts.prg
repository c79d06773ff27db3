/*
 * The page texts: the product information, and the how-to text that quotes the configuration
 * file and the user log in use. Lines end in CR LF; the viewer wraps longer lines.
 */

#define EOL  ( Chr( 13 ) + Chr( 10 ) )

/* The lines, each followed by CR LF. */
STATIC FUNCTION Lines( aLines )
   LOCAL cText := "", cLine

   FOR EACH cLine IN aLines
      cText += cLine + EOL
   NEXT
   RETURN cText

FUNCTION PROMOTEXT()
   RETURN PromoIntro() + PromoMethods() + PromoClosing()

/* The product and what it is for. */
STATIC FUNCTION PromoIntro()
   RETURN Space( 22 ) + "Kalimor for Clipper 5" + EOL + EOL + ;
      "Kalimor was the first library specifically designed to control your Clipper " + ;
      "environment. Now, Kalimor for Clipper 5 goes way beyond anything possible before." + ;
      EOL + EOL + ;
      "Kalimor tells your Clipper programs where to find your SET CLIPPER values: inside the " + ;
      "executable itself, in a designated file, or in an environment variable of your " + ;
      "choice. You decide which source wins, and your programs never need to change." + ;
      EOL + EOL

/* Its three ways of control (branding, files, variables) and its other benefits. */
STATIC FUNCTION PromoMethods()
   RETURN Lines( { ;
      "   1) SET CLIPPER values can be placed inside your EXE file by a process ", ;
      '   called "branding". The library creates 28 slots in your program: the', ;
      "   host settings such as F, E, X and SWAPPATH, the library's own controls", ;
      "   and five keywords of your own. Branding writes values into those slots,", ;
      "   so that the program carries its settings wherever it goes. You can brand", ;
      "   from an interactive menu like the one above, or", ;
      "   from the command line, entering only those values you need. Branded", ;
      "   values take effect the next time the program starts; nothing has to be", ;
      "   installed beside it, and a copy on a diskette or a file server starts", ;
      "   with the same settings.", ;
      "", ;
      "   2) SET CLIPPER values can also be controlled using two kinds of ", ;
      "   easily modified files:", ;
      "      - configuration files, plain text lines of keywords and values", ;
      "        (look for CFGFILE: DEFAULT.CFG on the screen above);", ;
      "      - user log files, which give every user or workstation its own", ;
      "        configuration file (look for LOGFILE: USER.LOG, set up", ;
      "        with three user names and CFG files).", ;
      "   With these files it is easy to:", ;
      "      - test your application on new machines, trying settings without", ;
      "        branding anything;", ;
      "      - set up networks, where each workstation needs settings of its own;", ;
      "      - maintain networks, changing one file instead of every program.", ;
      "   Comments start with # and run to the end of the line, so each file can", ;
      "   say why a value is what it is. A user without an entry of their own", ;
      "   gets the configuration file of the DEFAULT entry.", ;
      "", ;
      "   3) Kalimor uses DOS environment variables as its third method of ", ;
      "   control:", ;
      "      - EVAR names the variable that takes the place of CLIPPER (look for", ;
      "        EVAR: DIREVA in the upper right corner). In this demo,", ;
      "        SET DIREVA= will allow you ", ;
      "        to pass values, while SET CLIPPER= will have no effect. ", ;
      "      - USERID names the variable that holds the user or workstation id", ;
      "        that the user log looks up (look for USERID: USER under EVAR).", ;
      "   Values given on the command line after // win over all of these, so a", ;
      "   single run can always be started with settings of its own.", ;
      "", ;
      "Kalimor for Clipper 5 offers lots of other benefits, as well:", ;
      "   - serial numbers branded into the executable, stored scrambled, so that", ;
      "     every copy you ship can carry its own;", ;
      "   - five user defined keywords for your application's own configuration,", ;
      "     set by branding, configuration files, DIREVA or the command line;", ;
      "   - every setting readable through function calls, so that a program can", ;
      "     check the F setting against the file handles really available, or", ;
      "     find the TEMPPATH or SWAPPATH path for its temporary files.", ;
      "" } )

/* The settings' order, and why it helps. */
STATIC FUNCTION PromoClosing()
   RETURN "Because every setting travels inside the program, the old troubles of a missing or " + ;
      "mistyped SET CLIPPER line in somebody's start-up file are gone: the program starts with " + ;
      "the values it was branded with, and any file, variable or argument you add only " + ;
      "refines them." + EOL + EOL + ;
      "Settings come together in a fixed order: the branded values first, then the " + ;
      "branded configuration file, the file chosen by the user log, the file and the values " + ;
      "named in the variable that EVAR names, and last the // arguments of the command line. " + ;
      "Each source only changes the settings it names, and a source that is missing is " + ;
      "simply passed over, so a program always starts." + EOL + EOL + ;
      "Support calls about file handles, swap paths and memory settings are among the most " + ;
      "common and the hardest to diagnose from a distance. Kalimor puts you back in control " + ;
      "of the environment, and the settings panel shows at a glance what a program really " + ;
      "received. Kalimor solve some pretty tough problems--it's great at preventing them, too!"

FUNCTION DEMOTEXT()
   LOCAL cCfg := KM5VALUE( "CFGFILE" )
   LOCAL cLog := RTrim( KM5VALUE( "LOGFILE" ) )
   LOCAL cUser := RTrim( KM5VALUE( "USERID" ) )

   RETURN DemoIntro() + DemoFiles( cCfg, cLog ) + DemoUsers( cUser )

/* What the demo is, before the walk through its files. */
STATIC FUNCTION DemoIntro()
   RETURN Space( 14 ) + "Kalimor for Clipper 5 Demonstration Program " + EOL + EOL + ;
      Lines( { ;
      "This demonstration program and its companion script rundemo show how", ;
      "Kalimor works: what a program receives, and where each value comes from.", ;
      "", ;
      "The top half of the screen repeats the branding menu of the Kalimor", ;
      "brander: it shows all 28 slots of this program, and the Edit item lets you", ;
      "change them in a form similar to the Clipper GET system. In that form", ;
      "PgDn saves (so does Enter on the last field): it brands direva.exe in", ;
      "this folder. Esc or Ctrl-C leaves the form without saving anything.", ;
      "", ;
      "The brander can also be run from the shell:", ;
      "   km5 brand <filename> KEYWORD=VALUE [all the keywords and values you want] ", ;
      "", ;
      "The brander km5 stands in this folder beside the demo, so it can brand ", ;
      "copies of the demo and programs of your own: ./km5 brand FILE F=40 E=0", ;
      "", ;
      "The rest of this text explains configuration files, the user log file and", ;
      "the USERID variable, using the files this copy of the demo reads.", ;
      "", ;
      "./rundemo shows the library in action, running the demo as different users", ;
      "and passing values through EVAR, the variable that replaces CLIPPER.", ;
      "", ;
      "We hope you enjoy using these demos of Kalimor for Clipper 5.", ;
      "" } ) + ;
      Replicate( "*", 75 ) + EOL + EOL

/* The configuration file and the user log in use, quoted. */
STATIC FUNCTION DemoFiles( cCfg, cLog )
   RETURN "Let's begin by looking at the current CFG file. As you can see, the CFGFILE slot " + ;
      "currently contains the file name " + cCfg + ". " + "The contents of " + cCfg + ;
      " look like this: " + EOL + EOL + READCFG() + EOL + ;
      "Next, notice that the LOGFILE slot has been assigned the file name " + cLog + ". " + ;
      "If we look at " + cLog + ", we'll find the following: " + EOL + EOL + READLOG() + EOL

/* How the USERID variable chooses a user's configuration file. */
STATIC FUNCTION DemoUsers( cUser )
   RETURN "The USERID slot (upper right) contains the value " + cUser + ". " + ;
      "Kalimor reads the environment variable of that name and looks its value up in the " + ;
      "user log. Each line of the log names a user and a configuration file, and the shell " + ;
      "chooses a line as follows: " + EOL + "    export <USERID>=<LOGFILE_ENTRY>" + EOL + EOL + ;
      "Go back up and notice that our Log File contains an entry for CLERK. " + ;
      "If you want to use his Configuration File, just type the following:" + EOL + ;
      "     export " + cUser + "=CLERK" + EOL + EOL + ;
      "Or, if you want to use the configuration file for TEST, type:" + EOL + "     export " + ;
      cUser + "=TEST" + EOL + EOL + ;
      Lines( { ;
      "Then start the demo again (./direva.exe), and you will see two changes:", ;
      "  1) the CFGFILE slot shows us the name of the new Configuration File.", ;
      "  2) every slot that the new file names shows the file's value instead of", ;
      "     the value branded into the program.", ;
      "(By the way, ./rundemo does exactly what we're describing above.)", ;
      "" } ) + ;
      "On a network, you'd usually add a line to the login script of the shell (such as " + ;
      "a file in /etc/profile.d) that looks something like this:" + EOL + ;
      "    export " + cUser + "=USER_NAME" + EOL + " or export " + cUser + "=P_STATION" + EOL + ;
      EOL + ;
      "Every workstation then finds its own entry in the user log, and with it its own " + ;
      "configuration file, while all of them run the very same program." + EOL + EOL + ;
      "To learn even more about Kalimor, just type ./rundemo at the shell prompt."
