// The texts of the demo's two pages and its two file viewers.
#pragma once

#include <string>

namespace direva {

// The product information page.
std::string promotext();
// The how-to page, built anew each time: it quotes the slots and both files in use.
std::string demotext();
// The configuration file (named by CFGFILE) and the user log (named by LOGFILE), or a message.
std::string readcfg();
std::string readlog();

}  // namespace direva
