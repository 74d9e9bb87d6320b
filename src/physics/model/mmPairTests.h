// The primitive pair tests: separating-axis tests for box-box, cylinder-cylinder and box-cylinder,
// closest-feature tests for the pairs with a sphere, the point-to-box distance, and the clipping
// of a line to one primitive in its own frame. Each fills a contact record with world points, a
// normal from the second primitive towards the first, a depth and a count of 0 or 1.
#pragma once

#include "physics/model/mmNarrowPhase.h"

struct BoxInfo {
    MAv3 axes[3];
    MAv3 centre;
    MAv3 scaled[3];
    MAv3 half;
};

struct CylinderInfo {
    MAv3 axis;
    MAv3 centre;
    MAv3 halfAxis;
    float radius;
    float halfHeight;
};

struct BoxPenetration {
    MAv3 pointA;
    MAv3 pointB;
    MAv3 normal;
    MAv3 edgeA[2];
    MAv3 edgeB[2];
    float depth;
    int found;
    int edge;
    int cylinderFrame; // points and normal are in the cylinder's frame
};

void mmBoxInfoFrom(BoxInfo* out, const MAm4& world, const MAv3& half);
void mmCylinderInfoFrom(CylinderInfo* out, const MAm4& world, const MAv3& dims);

int GetBoxPenetration(PHclosestPoints* out); // on the two boxes of the working record
int mmBoxBoxPenetration(const MAm4& worldA, const MAv3& halfA, const MAm4& worldB, const MAv3& halfB, PHclosestPoints* out);
int CompareBoxes(BoxInfo* a, BoxInfo* b, BoxPenetration* out);
int PointFaceCheck(BoxInfo* face, BoxInfo* other, int axis, BoxPenetration* out, int sign);
int EdgeEdgeCheck(BoxInfo* a, BoxInfo* b, int axisA, int axisB, BoxPenetration* out);
int GetClosestPointsBetweenEdges(BoxPenetration* out, BoxPenetration* edges);

int GetCylinderPenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out);
int CompareCylinders(CylinderInfo* a, CylinderInfo* b, BoxPenetration* out);
int EdgeEdgeCheck(CylinderInfo* a, CylinderInfo* b, BoxPenetration* out);
int PointFaceCheck1(CylinderInfo* face, CylinderInfo* other, BoxPenetration* out, int sign);
int PointFaceCheck2(CylinderInfo* face, CylinderInfo* other, BoxPenetration* out, int sign);

void GetShortestDistanceToBox(PHprimitive* box, MAm4* world, MAv3* point, PHclosestPoints* out);

int GetSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out);
int GetBoxSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out);
int GetCylinderSpherePenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out);
int GetBoxCylinderPenetration(PHprimitive* a, PHprimitive* b, MAm4* worldA, MAm4* worldB, PHclosestPoints* out);

int ClipLineToBox(MAv3* half, MAv3* origin, MAv3* direction, float* tEnter, float* tExit, MAv3* normal);
int ClipLineToCylinder(MAv3* dims, MAv3* origin, MAv3* direction, float* tEnter, float* tExit, MAv3* normal);
int ClipLineToSphere(MAv3* dims, MAv3* origin, MAv3* direction, float* tEnter, float* tExit, MAv3* normal);
