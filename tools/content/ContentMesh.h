// Meshes made from code: a builder of triangles with their own normals and
// texture coordinates, the shapes the demo uses, and the editor's icon
// meshes. Written as EMD files with the model writers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/MeshData.h"

// The bone weights of a vertex at a model-space position.
using TSkinWeights = std::function<std::vector<TBoneWeight>(const Vec3& position)>;

class TMeshBuilder {
public:
    // Materials in order; each names its texture.
    int AddMaterial(const char* texture);
    // Every shape's vertices take their weights from this until it is
    // cleared (empty: a static mesh).
    void SetSkin(TSkinWeights weights) { skin = std::move(weights); }
    // A triangle, corners clockwise seen from outside: the device culls
    // counter-clockwise faces, as Direct3D does by default.
    void Triangle(int material, const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]);
    // A triangle in either order, turned to face the way its normals point;
    // one of no area is dropped.
    void Facet(int material, const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]);
    // A quad split in two (corners in order round it) with one normal.
    void Quad(int material, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal);
    void Box(int material, const Vec3& lo, const Vec3& hi);
    void Sphere(int material, const Vec3& centre, float radius, int rings, int segments);
    // Along +z from z0 to z1; radius r0 at z0, r1 at z1 (a cone when one is 0).
    // Open at both ends.
    void Cylinder(int material, float r0, float r1, float z0, float z1, int segments, const Vec3& offset);
    // A closed tube from a to b, radius ra at a and rb at b, with rounded
    // ends; texture u runs round it, v along it.
    void Capsule(int material, const Vec3& a, const Vec3& b, float ra, float rb, int segments);
    // A closed disc facing normal (a flat cap).
    void Disc(int material, const Vec3& centre, const Vec3& normal, float radius, int segments);
    // Moves every vertex added so far by f and gives each triangle its
    // face normal (a faceted look).
    void Deform(const std::function<Vec3(const Vec3&)>& f);

    // Bones and attachment points are the caller's to fill in.
    TMeshData Build(const char* objectName) const;

private:
    TMeshData mesh;
    TMeshObject object;
    TSkinWeights skin;
};

// Writes the mesh as an EMD file; false when it could not be written.
bool SaveMesh(const TMeshData& mesh, const std::string& path);

// The editor's icons: "Sphere.EMD" (markers, and the flares' occlusion
// test), "camera.EMD" (camera tracks), "speaker.EMD" (sounds), and for the
// lights "fonar.EMD" (ambient: a lantern), "arrow.EMD" (direction: an arrow
// pointing down, as an unturned light shines; particle emitters show it
// too) and "Lamp.EMD" (point: a bulb).
// Each is about one unit high.
TMeshData SphereIcon();
TMeshData CameraIcon();
TMeshData SpeakerIcon();
TMeshData AmbientLightIcon();
TMeshData DirectionLightIcon();
TMeshData PointLightIcon();
