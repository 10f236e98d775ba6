// The device's pose settings on a sample, applied alike live and to a take
// rebuilt from its packets, so the take lands where the live camera was.
#pragma once

// "Right Handed Coord Sys" on a sample the link is not holding (a recorded
// packet): the same turn of the axes as the link's GetPosition with its swap
// flag, (x, y, z) to (x, z, -y).
inline void SwapToRightHanded(float position[3]) {
    const float y = position[1];
    position[1] = position[2];
    position[2] = -y;
}

// "Mult Rotation": each rotation channel times its factor. The link takes the
// factors and leaves the rotation as the crane sent it, which its other users
// rely on; the device applies them. (1, 1, 1) changes nothing.
inline void MultiplyRotation(float rotation[3], const double factors[3]) {
    for (int i = 0; i < 3; ++i)
        if (factors[i] != 1.0) rotation[i] = float(double(rotation[i]) * factors[i]);
}
