// "Right Handed Coord Sys" on a sample the link is not holding (a recorded
// packet): the same turn of the axes as the link's GetPosition with its swap
// flag, (x, y, z) to (x, z, -y), so a take rebuilt from its packets lands
// where the live camera was.
#pragma once

inline void SwapToRightHanded(float position[3]) {
    const float y = position[1];
    position[1] = position[2];
    position[2] = -y;
}
