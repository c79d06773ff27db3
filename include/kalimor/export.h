/* Marks the functions of Kalimor's documented interface. The libraries are built with every
 * other symbol hidden, so only what carries KALIMOR_API is part of the shared libraries' ABI. */
#ifndef KALIMOR_EXPORT_H
#define KALIMOR_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define KALIMOR_API __attribute__((visibility("default")))
#else
#define KALIMOR_API
#endif

#endif
