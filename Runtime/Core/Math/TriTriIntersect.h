// Interval-overlap triangle-triangle intersection test that also reports the
// segment along which the two triangles meet.
#pragma once

// Returns 1 when triangle (V0, V1, V2) and triangle (U0, U1, U2) intersect, else 0.
// Corner distances to the other triangle's plane below 1e-6 count as 0, so nearly
// parallel triangles that lie closer than that are treated as coplanar: *coplanar is
// set to 1, the answer comes from a 2D overlap test and start/end are left untouched.
// Otherwise *coplanar is 0 and, on an intersection, start and end receive the end
// points of the shared segment.
int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
                                     const float U0[3], const float U1[3], const float U2[3],
                                     int* coplanar, float start[3], float end[3]);
