/*
 * Writes the Data folder that lets this engine draw the shared peer scene: textures, the sphere
 * mesh, copied shaders and a scene file. The files come first; then the node types are registered,
 * the working folder is switched and a temporary scene is filled and saved as XML. Positions,
 * sizes and speeds come from the shared specification, converted where the engine's units differ.
 * Failures of the single steps gather in one report, and the first of them becomes the caller's
 * error text.
 */
#include "PeerVelmorData.h"

#include <filesystem>

#include "ContentImage.h"
#include "ContentMesh.h"
#include "DemoData.h"
#include "PeerSceneSpec.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// T must fit the type string, because the cast is unchecked. The scene's list receives the raw
// pointer, and the order of calls is the order in the list.
template <class T>
T* Add(TScene& scene, const char* type, const char* name, bool controller = false) {
    TNode* n = CreateNode(type);
    n->SetName(name);
    (controller ? scene.controllers : scene.objects).push_back(n);
    return static_cast<T*>(n);
}

// Links both ways: the modifier learns its node, and the node lists the modifier. Modifiers stay
// in the order of the calls.
void Modify(TNode* node, TNode_GFX* gfx) {
    gfx->Attach(node);
    node->gfx.push_back(gfx);
}

TMeshData SphereMesh() {
    TMeshBuilder b;
    const int material = b.AddMaterial(peer::kSphereTexture);
    const std::vector<peer::Vertex> tris = peer::SphereTriangles();
    // The corners come as a flat list, three to a triangle with nothing shared: 32 * (2 * 16 - 2)
    // = 960 triangles, 2880 corners. Their order is kept, since it decides which side is culled.
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        Vec3 p[3], n[3];
        Vec2 uv[3];
        for (int k = 0; k < 3; ++k) {
            const peer::Vertex& v = tris[t + size_t(k)];
            p[k] = {v.x, v.y, v.z};
            n[k] = {v.nx, v.ny, v.nz};
            uv[k] = {v.u, v.v};
        }
        b.Triangle(material, p, n, uv);
    }
    return b.Build("sphere");
}

bool WriteTextures(const std::string& data) {
    MakeFolder(data + "/Textures/Terra");
    TContentImage sphere(peer::kSphereTextureSize, peer::kSphereTextureSize);
    sphere.Fill([](float u, float v) {
        // Eight checks each way: u = 0.3, v = 0.1 gives 2 + 0, even, so the reddish colour.
        const bool check = (int(u * 8) + int(v * 8)) % 2 == 0;
        const float n = 0.5f + 0.5f * Fbm(u * 8, v * 8, 1.5f, 3, 8);
        return Mix(check ? Rgba{0.75f, 0.3f, 0.2f, 1} : Rgba{0.9f, 0.85f, 0.6f, 1}, {0.3f, 0.3f, 0.35f, 1}, n * 0.4f);
    });
    TContentImage ground(peer::kGroundTextureSize, peer::kGroundTextureSize);
    ground.Fill([](float u, float v) {
        const float n = 0.5f + 0.45f * Fbm(u * 8, v * 8, 3.5f, 5, 8);
        return Mix({0.2f, 0.33f, 0.1f, 1}, {0.45f, 0.6f, 0.25f, 1}, n);
    });
    TContentImage sprite(peer::kSpriteTextureSize, peer::kSpriteTextureSize);
    sprite.Fill([](float u, float v) {
        // The distance is doubled to reach 1 at the middle of each edge, and clamped for the
        // corners. At u = 0.75, v = 0.5 it is 0.5, so g is 0.25. JPG stores no alpha; the fade to
        // black is in the colour alone.
        const float d = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2);
        const float g = (1 - d) * (1 - d);
        return Rgba{g, g * 0.8f, g * 0.4f, 1};
    });
    // The chain stops at the first save that fails, and the caller notes all four as one entry.
    // The small black picture goes under the file name the terrain class defines.
    return sphere.SaveJpg(data + "/Textures/" + peer::kSphereTexture) &&
           ground.SaveJpg(data + "/Textures/Terra/" + peer::kGroundTexture) &&
           TContentImage(8, 8, {0, 0, 0, 1}).SaveBmp(data + "/Textures/Terra/" + TNode_Terra::kBlackTexture) &&
           sprite.SaveJpg(data + "/Textures/" + peer::kSpriteTexture);
}

// A closed loop of equal keys round a circle (handles on the circle too).
template <class Points>
void Circle(Points& points, uint16_t& count, int keys, float cx, float cy, float cz, float rx, float rz) {
    // Three points a key plus a closing one: 6 keys make 19 points, 20 degrees apart, and point 18
    // falls on point 0 again. The caller's array must have room for them.
    count = static_cast<uint16_t>(keys * 3 + 1);
    for (int i = 0; i < count; ++i) {
        const float a = 2 * peer::kPi * float(i) / float(keys * 3);
        points[size_t(i)].x = cx + rx * std::cos(a);
        points[size_t(i)].y = cy;
        points[size_t(i)].z = cz + rz * std::sin(a);
    }
}

// Gives each sphere a track of its own, tied to it by name, since the turning rates differ.
void AddSpheres(TScene& scene) {
    for (int i = 0; i < peer::kSphereCount; ++i) {
        const peer::SpherePlace at = peer::SphereAt(i);
        const std::string name = "Sphere " + std::to_string(i + 1), turn = "Turn " + std::to_string(i + 1);
        // A path's speed is a tenth of the distance it covers a second.
        const float lapSeconds = 360 / at.degreesPerSecond;
        auto* track = Add<TNode_Track>(scene, "Track", turn.c_str());
        Circle(track->path.points, track->path.pointCount, 6, at.x, at.y, at.z, peer::kSphereWobble,
               peer::kSphereWobble);
        for (int k = 0; k < track->path.pointCount; ++k)
            track->path.points[size_t(k)].Speed = 2 * peer::kPi * peer::kSphereWobble / lapSeconds / 10;
        track->path.loped = true;
        // Comes after the points, speeds and loop flag, so that the rebuild sees them all.
        track->RebuildPath();

        auto* m = Add<TNode_Model>(scene, "Model", name.c_str());
        CopyText(m->mesh.name, "sphere.emd");
        CopyText(m->mesh.folder, TNode_Model::kMeshFolder);
        m->mesh.index = -1;
        // The scale is set to the diameter, 2 for a radius of 1, and not to the radius.
        m->scale = {2 * peer::kSphereRadius, 2 * peer::kSphereRadius, 2 * peer::kSphereRadius};
        m->position = {at.x, at.y, at.z};
        Modify(m, CreateGFX(TNode_GFX_PerPixelLighting::kTypeName));
        auto* along = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
        Modify(m, along);
        // Must equal the name given to the track above; "Sphere 1" follows "Turn 1".
        CopyText(along->TrackName, turn.c_str());
    }
}

// Does not use Add, which would append: the ground belongs at the front of the object list.
void AddGround(TScene& scene) {
    auto* terra = static_cast<TNode_Terra*>(CreateNode(TNode_Terra::kTypeName));
    terra->SetName("Ground");
    terra->AddMaterial(peer::kGroundTexture);
    terra->ResizeGrid(peer::kTerrainSide, peer::kTerrainSide, peer::kTerrainSize, peer::kTerrainSize);
    TTerrainGrid& g = terra->grid;
    for (int i = 0; i < g.NumZ(); ++i)
        for (int j = 0; j < g.NumX(); ++j) {
            // Heights are sampled at the vertices' world coordinates, 256 / 128 = 2 units apart,
            // with the same function SphereAt uses to lift the spheres above the ground.
            g.At(j, i).Height = peer::TerrainHeight(g.VertexX(j), g.VertexZ(i));
            // Index 1 is the ground material added above.
            g.At(j, i).TextIndex = 1;
        }
    terra->isFogged = false;
    terra->Rebuild();
    terra->Update(0);
    // Puts the ground ahead of the nodes already added, although it is built last.
    scene.objects.insert(scene.objects.begin(), terra);
}

void AddEmitter(TScene& scene) {
    auto* e = Add<TNode_ParticaleEmmiter>(scene, "ParticaleBoxEmmiter", "Sparks");
    e->position = {peer::kEmitterX, peer::kEmitterY, peer::kEmitterZ};
    e->scale = {peer::kEmitterBoxX, peer::kEmitterBoxY, peer::kEmitterBoxZ};
    CopyText(e->TexName, peer::kSpriteTexture);
    e->UseAlpha = false;
    // A reference into the node's own simulation, so the settings below take effect without being
    // copied back.
    TParticleSpawn& s = e->sim.spawn;
    s.Gravity = 0;
    s.TimeToSpawn = peer::kSpawnInterval;
    s.NumPerSpawn = peer::kSpawnCount;
    s.SpawnMinConus = 0;
    s.SpawnMaxConus = 30;
    s.WhenBlend = 0.5f;
    s.InitSize = s.FinalSize = peer::kParticleSize;
    s.MinSpeed = peer::kParticleSpeedMin;
    s.MaxSpeed = peer::kParticleSpeedMax;
    s.MinTimeLife = peer::kParticleLifeMin;
    s.MaxTimeLife = peer::kParticleLifeMax;
}

void AddCamera(TScene& scene) {
    auto* cam = Add<TNode_CameraTrack>(scene, "CameraTrack", "Loop");
    // 8 keys make 25 points, 0 to 24, laid out as in Circle.
    cam->path.pointCount = peer::kCameraKeys * 3 + 1;
    float length = 0;
    for (int k = 0; k < peer::kCameraKeys; ++k) {
        const peer::Point a = peer::CameraLoopAt(float(k) / peer::kCameraKeys);
        const peer::Point b = peer::CameraLoopAt(float(k + 1) / peer::kCameraKeys);
        // The lap's length is taken as the sum of the eight straight chords between keys.
        length += std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    }
    // Runs one past the last key: k = 8 writes point 24 at lap fraction 1, the same place as key
    // 0, which closes the loop.
    for (int k = 0; k <= peer::kCameraKeys; ++k) {
        const peer::Point at = peer::CameraLoopAt(float(k) / peer::kCameraKeys);
        // Only every third point, a key, is written here; the two handles between keys are left to
        // the generated tangents.
        TCameraPoint& p = cam->path.points[size_t(k) * 3];
        p = {};
        p.x = at.x;
        p.y = at.y;
        p.z = at.z;
        // The same tenth as for the sphere tracks.
        p.Speed = length / peer::kCameraLapSeconds / 10;
        p.RotSpeed = 0.6f;
        p.autoGenTangent = true;
    }
    cam->path.loped = true;
    cam->FOV = peer::kCameraFov;
    cam->RebuildPath();
}
}  // namespace

// Returns false with error filled in on failure. Apart from the first folders, a failed step does
// not stop the later ones. It also registers the node types and sets the global camera, which both
// outlast the call.
bool WritePeerData(const std::string& outFolder, const std::string& shaderFolder, std::string& error) {
    const std::string data = outFolder + "/Data";
    TContentReport report;
    if (!MakeFolder(data + "/Meshes") || !MakeFolder(data + "/Shaders")) {
        error = "cannot make " + data;
        return false;
    }
    GenerateHostFiles(data, report);
    GenerateFont(data, report);
    GenerateEditorMeshes(data, report);
    NoteFile(report, SaveMesh(SphereMesh(), data + "/Meshes/sphere.emd"), "Meshes/sphere.emd");
    NoteFile(report, WriteTextures(data), "Textures");
    std::error_code ec;
    // A folder that cannot be opened gives an empty loop with ec set, so it is reported below just
    // like a failed copy.
    for (const auto& entry : std::filesystem::directory_iterator(shaderFolder, ec)) {
        std::filesystem::copy_file(entry.path(), data + "/Shaders/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) break;
    }
    if (ec) report.errors.push_back("Data/Shaders: " + ec.message());

    // Needed before the first CreateNode, which looks types up by name.
    RegisterBuiltinTypes();
    const std::filesystem::path previous = std::filesystem::current_path(ec);
    // The scene is saved under a path relative to the working folder. The shaders are copied
    // before this switch, because shaderFolder may itself be relative.
    std::filesystem::current_path(outFolder, ec);
    {
        TScene scene;
        scene.Reset();
        // The start of the loop, (26, 9, 0).
        g_Camera = {peer::CameraLoopAt(0).x, peer::CameraLoopAt(0).y, peer::CameraLoopAt(0).z, 90, 0};
        Add<TNode>(scene, "SaverController", "Director", true);
        AddCamera(scene);
        auto* ambient = Add<TNode_AmbientLight>(scene, "AmbientLight", "Ambient");
        ambient->R = ambient->G = ambient->B = peer::kAmbient;
        auto* light = Add<TNode_PointLight>(scene, "PointLight", "Light");
        light->SetPosition(peer::kLightX, peer::kLightY, peer::kLightZ);
        light->Radius = peer::kLightRadius;
        light->R = peer::kLightR;
        light->G = peer::kLightG;
        light->B = peer::kLightB;
        AddSpheres(scene);
        AddEmitter(scene);
        AddGround(scene);
        scene.SaveScene("Data/Scene.xml");
        scene.ClearScene();
    }
    // Restored before the check below, since a relative outFolder only resolves from the previous
    // folder.
    std::filesystem::current_path(previous, ec);
    if (!std::filesystem::is_regular_file(data + "/Scene.xml")) report.errors.push_back("Data/Scene.xml");
    if (!report.errors.empty()) {
        error = "could not write " + report.errors.front();
        return false;
    }
    return true;
}
