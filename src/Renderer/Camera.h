// The camera of the frame turned into what the microcode and the culling need: the camera
// position, the camera-to-screen matrix in GS coordinates, the culling and clipping frusta and
// the texture LOD adjustment. Row vectors: a point p maps to p x M (MAm4's columns are the rows).
#pragma once

#include "Renderer/FrontEnd.h"
#include "system/Maths.h"


float getZNear();
MAv4 getCameraPosition(const MAm4* worldToCamera);
void calculateCameraToScreen(MAm4* out, float fov, float aspect, int width, int height);
void calculateFrustra(PrivateFrustrum& culling, PrivateFrustrum& clipping, const MAm4* worldToCamera, float fov,
                      float aspect);
int mipMapKAdjFromFov(float fov);
bool isCulled_renderer(const MAm4& m, MAv4 scale, const BoundingSphere& sphere);
bool isClipped_renderer(const MAm4& m, MAv4 scale, const BoundingSphere& sphere, float* closestZ);
bool isClipped_renderer_fast(const MAv4& centre, float s, const BoundingSphere& sphere, float* closestZ);
// Transforms a point (w = 1) by a matrix, row-vector style.
MAv4 transformPoint(const MAm4& m, const MAv4& p);
