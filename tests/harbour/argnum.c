/* The run time's numeric settings lookup, for Clipper code. */
#include "hbapi.h"

HB_FUNC(ARGNUM) { hb_retni(HB_ISCHAR(1) ? hb_cmdargNum(hb_parc(1)) : -1); }
