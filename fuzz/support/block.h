// Fresh reference blocks for the fuzz targets, the invariants every writer of the block keeps,
// and the comparison with the model's block.
#pragma once

#include <string>

#include "settings/refblock.h"

namespace kfuzz {

// The shipped block (variant 0), or a block as branding could leave it (variant 1): CFGFILE
// naming FIRST.CFG, EVAR and USERID filled with spaces, a scrambled SERIAL, some switches on and
// two more user keywords, one of them a switch.
void fresh_block(int variant);
km5::Image current_image();

// Marker, names and slot table unchanged, every kind unchanged, every cell's last byte zero.
void check_block(const km5::Image& before, const char* where);
// The block in memory byte for byte as the model has it; context says what the input was.
void compare_block(const km5::Image& expected, const char* where, const std::string& context);

}  // namespace kfuzz
