// The run time's settings lookups, answered from the slots.
#pragma once

namespace km5harbour {

// Makes the slots the source of every settings query: hands the resolution the run time's own
// argument list, has the resolution record each slot's source (for KM5SOURCE), and puts the slot
// lookup in the host's entries, once, before the first query.
void start();

}  // namespace km5harbour
