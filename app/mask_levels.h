// The grey levels a mask is written with: a threshold and an inversion
// applied to every alpha value.
#pragma once

#include <cstdint>

struct TMaskLevels {
    uint8_t Of[256];        // the level written for each alpha value
    bool Identity = true;   // Of[a] == a for every a
};

// Alpha a gives 255 when a >= threshold and 0 otherwise (no threshold when
// threshold is negative); then 255 minus that when invert is set.
TMaskLevels MakeMaskLevels(int threshold, bool invert);
