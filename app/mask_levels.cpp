/*
 * Tabulates the level of each alpha value: with threshold 128 and invert, 127 gives 255 and 128
 * gives 0.
 */
#include "app/mask_levels.h"

TMaskLevels MakeMaskLevels(int threshold, bool invert) {
    TMaskLevels levels;
    for (int a = 0; a < 256; ++a) {
        int level = threshold < 0 ? a : (a >= threshold ? 255 : 0);
        if (invert) level = 255 - level;
        levels.Of[a] = uint8_t(level);
        if (level != a) levels.Identity = false;
    }
    return levels;
}
