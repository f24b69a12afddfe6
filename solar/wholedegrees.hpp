// Angles as the read-outs print them, in whole degrees (halves away from zero): a bearing from
// 0 to 359, wrapped after it is rounded, so that 359.5 reads 0 and never 360; an altitude with
// no negative zero, so that -0.4 reads 0 and never -0. Every read-out of a bearing or an
// altitude (the sun's, a light's, a panel's) goes through these.
#pragma once

namespace gn {

double wholebearing(double degrees);
double wholealtitude(double degrees);

}  // namespace gn
