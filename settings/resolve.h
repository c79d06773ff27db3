// The one-time resolution of the slots from their sources, run by the first option query.
#pragma once

namespace km5 {

// Branded values, then the branded configuration file, the user log, the EVAR variable and the
// configuration file it names, the configuration file named by a "//" argument and the "//"
// arguments, each later source overriding the earlier ones.
void resolve();

}  // namespace km5
