/* Kalimor's version, for the preprocessor: the release the headers belong to. The build takes
 * its project version from these lines, so they and the libraries never disagree. */
#ifndef KALIMOR_VERSION_H
#define KALIMOR_VERSION_H

#define KALIMOR_VERSION_MAJOR 5
#define KALIMOR_VERSION_MINOR 2
#define KALIMOR_VERSION_PATCH 0
#define KALIMOR_VERSION_STRING "5.2.0"
/* One number to compare: major * 10000 + minor * 100 + patch (50200 for 5.2.0). */
#define KALIMOR_VERSION \
  (KALIMOR_VERSION_MAJOR * 10000 + KALIMOR_VERSION_MINOR * 100 + KALIMOR_VERSION_PATCH)

#endif
