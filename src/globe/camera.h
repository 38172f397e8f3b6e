// The camera of the globe view, window-free: where it stands and what it
// sees. The GL layer turns it into the projection and the eye matrix.
#pragma once

// On the +z axis at this distance from the globe's centre, looking at the
// centre with +y up.
constexpr double CAMERA_DISTANCE = 4.0;
// The depth range it sees: the whole scene lies within (the globe, and
// markers piled up to about 2.8 globe radii from the centre).
constexpr double CAMERA_NEAR = 1.0;
constexpr double CAMERA_FAR = 10.0;
// The vertical field of view at the start size, in degrees; the viewport is
// square.
constexpr double START_FIELD_OF_VIEW = 40.0;
