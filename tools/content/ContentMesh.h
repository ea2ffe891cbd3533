// Meshes made from code: a builder of triangles with their own normals and
// texture coordinates, the shapes the demo uses, and the editor's icon
// meshes. Written as EMD files with the model writers.
#pragma once

#include <string>

#include "engine/MeshData.h"

class TMeshBuilder {
public:
    // Materials in order; each names its texture.
    int AddMaterial(const char* texture);
    // A triangle, corners counter-clockwise seen from outside.
    void Triangle(int material, const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]);
    // A quad split in two (corners in order round it) with one normal.
    void Quad(int material, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal);
    void Box(int material, const Vec3& lo, const Vec3& hi);
    void Sphere(int material, const Vec3& centre, float radius, int rings, int segments);
    // Along +z from z0 to z1; radius r0 at z0, r1 at z1 (a cone when one is 0).
    void Cylinder(int material, float r0, float r1, float z0, float z1, int segments, const Vec3& offset);

    TMeshData Build(const char* objectName) const;

private:
    TMeshData mesh;
    TMeshObject object;
};

// Writes the mesh as an EMD file; false when it could not be written.
bool SaveMesh(const TMeshData& mesh, const std::string& path);

// The editor's icons: "Sphere.EMD" (lights and markers), "camera.EMD" (camera
// tracks), "speaker.EMD" (sounds).
TMeshData SphereIcon();
TMeshData CameraIcon();
TMeshData SpeakerIcon();
