/* Kalimor's interface for C programs and foreign-function interfaces: the program's start-up
 * settings, where each came from, and the brander. Plain C types only; no function lets a
 * C++ exception out, and none prints anything. After the resolution the queries (value, path,
 * name, source) may be called from several threads at once; the rest wants one at a time.
 *
 * Strings come back in the caller's buffer, as snprintf writes them: at most size - 1 bytes and
 * a zero byte (nothing at all when size is 0). buf may be NULL whatever size is: nothing is
 * written. When length is not NULL it receives the full length of the answer, so a caller can
 * ask again with a larger buffer; the return value never depends on the buffer. Values are at
 * most 32 bytes, names 10, sources a file name and a line.
 *
 * A freshly linked program holds the shipped block: EVAR DIREVA, USERID USER, LOGFILE USER.LOG,
 * the first user keyword (slot 24) named and holding DIREVA (the brand identifier), every switch
 * off and every other slot, CFGFILE included, not set. Configuration files and the user log are
 * read by CR LF lines: a lone LF ends no line. kalimor(3) gives the formats. */
#ifndef KALIMOR_SETTINGS_C_H
#define KALIMOR_SETTINGS_C_H

#include <stddef.h>

#include "kalimor/export.h"
#include "kalimor/version.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KALIMOR_SLOT_COUNT 28

/* Options of kalimor_init, or-ed together. */
#define KALIMOR_SOURCES 1      /* remember which source set each slot, for kalimor_source */
#define KALIMOR_SOURCE_LINES 2 /* with the lines of files (one more pass over each file) */

/* What kalimor_value and kalimor_value_n found. The buffer receives "NULL", "ON", "OFF" or the
 * value, without the spaces the brander fills a cell with (see kalimor::Value). */
#define KALIMOR_ERROR (-1) /* the library failed inside (out of memory); buf is left empty */
#define KALIMOR_NULL 0     /* no slot of that name, or a slot that is not set */
#define KALIMOR_ON 1       /* a switch that is on, or a slot set without a value */
#define KALIMOR_OFF 2      /* a switch that is off */
#define KALIMOR_TEXT 3     /* a value, which may itself read "ON" */

/* What kalimor_source found; the buffer receives "branded", "cfg:FILE:LINE", "log:FILE:LINE",
 * "env:NAME", "arg:N" or "unknown" (":LINE" only with KALIMOR_SOURCE_LINES). */
#define KALIMOR_SOURCE_UNKNOWN 0 /* sources not asked for, or a number outside 1 to 28 */
#define KALIMOR_SOURCE_BRANDED 1
#define KALIMOR_SOURCE_CONFIG 2
#define KALIMOR_SOURCE_USER_LOG 3
#define KALIMOR_SOURCE_ENVIRONMENT 4
#define KALIMOR_SOURCE_ARGUMENT 5

/* Gives the library the program's command line; call it once at the top of main, before any
 * query. The first query resolves the slots once, with these arguments; a call after that
 * changes nothing (no argument, no option, no source record) and returns KALIMOR_RESOLVED. argv
 * is read up to argc entries or its first NULL; a NULL argv or a negative argc gives no
 * arguments at all. Unknown option bits are ignored. 0, KALIMOR_RESOLVED or KALIMOR_ERROR. */
#define KALIMOR_RESOLVED (-2) /* kalimor_init: the slots were resolved already */
KALIMOR_API int kalimor_init(int argc, const char* const* argv, unsigned options);

/* A slot by keyword (case-sensitive, "F", "SWAPPATH", a user keyword's name) or by number
 * 1 to 28. Returns KALIMOR_NULL, KALIMOR_ON, KALIMOR_OFF, KALIMOR_TEXT or KALIMOR_ERROR. A NULL
 * keyword, or a number outside 1 to 28, gives KALIMOR_NULL ("NULL"); the empty keyword finds the
 * first user keyword without a name. */
KALIMOR_API int kalimor_value(const char* keyword, char* buf, size_t size, size_t* length);
KALIMOR_API int kalimor_value_n(int number, char* buf, size_t size, size_t* length);

/* A slot's value as the name of an existing file or folder, matched as the library opens its
 * own files (see kalimor::path): the buffer receives it and KALIMOR_TEXT is returned; a slot
 * without a text value gives KALIMOR_NULL ("NULL"), as does a NULL keyword; KALIMOR_ERROR. */
KALIMOR_API int kalimor_path(const char* keyword, char* buf, size_t size, size_t* length);
KALIMOR_API int kalimor_path_n(int number, char* buf, size_t size, size_t* length);

/* The name of slot number 1 to 28 up to its first space (empty for a user keyword without a
 * name): returns 1; 0 (buffer "NULL") for any other number; KALIMOR_ERROR. */
KALIMOR_API int kalimor_name(int number, char* buf, size_t size, size_t* length);

/* Which source set slot number 1 to 28 last: a KALIMOR_SOURCE_ kind, or KALIMOR_ERROR;
 * KALIMOR_SOURCE_UNKNOWN ("unknown") for any other number or when sources were not asked for. */
KALIMOR_API int kalimor_source(int number, char* buf, size_t size, size_t* length);

/* Brander. */
typedef struct kalimor_pair {
  const char* keyword;
  const char* value;
} kalimor_pair;

typedef struct kalimor_brand_result {
  int code;        /* 0, or the negative code KM_BRAND returns (-2 cannot open, ...) */
  int pair;        /* the refused pair, counted from 1; 0 when none */
  char cause[256]; /* what went wrong, in words, cut to fit; "" on success */
} kalimor_brand_result;

/* Writes count pairs into the settings block of the executable file, all or nothing; identifier
 * must equal the name of the file's first user keyword; keep_times non-zero keeps the file's
 * modification time. Returns the code, and fills result when it is not NULL. A NULL file or
 * identifier, or NULL pairs with count above 0, is refused with -1 (bad arguments); a NULL
 * keyword or value with -10 and the pair's place; so is a keyword that names neither a slot nor
 * a user keyword of the file, with the nearest name in the cause (kalimor_brand_ex with
 * KALIMOR_BRAND_NEW_KEYWORDS adds it as a new user keyword instead). count 0 writes nothing and
 * returns 0 for the right file and identifier; a wrong identifier, "" included, gives -8. */
KALIMOR_API int kalimor_brand(const char* file, const kalimor_pair* pairs, size_t count,
                              const char* identifier, int keep_times,
                              kalimor_brand_result* result);

/* Flags of kalimor_brand_ex, or-ed together; unknown bits are ignored. */
#define KALIMOR_BRAND_KEEP_TIMES 1   /* keep the file's modification time */
#define KALIMOR_BRAND_NEW_KEYWORDS 2 /* an unknown keyword becomes a new user keyword */

/* kalimor_brand with flags in place of keep_times. */
KALIMOR_API int kalimor_brand_ex(const char* file, const kalimor_pair* pairs, size_t count,
                                 const char* identifier, unsigned flags,
                                 kalimor_brand_result* result);

/* Takes count keywords' values out of the settings block of the file, as kalimor::unset does:
 * all or nothing, each slot back to its shipped value, a user keyword's entry freed. Codes and
 * result as kalimor_brand; a NULL keyword is refused with -10 and its place in result->pair. */
KALIMOR_API int kalimor_unset(const char* file, const char* const* keywords, size_t count,
                              const char* identifier, int keep_times, kalimor_brand_result* result);

#ifdef __cplusplus
}
#endif

#endif
