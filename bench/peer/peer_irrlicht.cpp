// The peer benchmark's other side: the same scene (PeerSceneSpec.h, the
// textures the benchmark wrote into the Data tree) through Irrlicht's scene
// manager and OpenGL driver, run for a number of seconds like the saver's
// unattended mode: it writes when each frame was shown (steady clock,
// nanoseconds, one a line) and prints the triangles it drew per frame.
#include <GL/gl.h>
#include <irrlicht.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "PeerSceneSpec.h"

using namespace irr;

namespace {
// The saver's own clear colour.
const video::SColor kBackground(255, 0, 0, 255);

// The steady clock never steps back, so the end test, the animation time and the written frame
// times all share one scale; its zero point is arbitrary, so only differences mean anything.
long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Hands the exit code back so a caller can print and leave in one return: 0 to stdout for --help,
// 2 to stderr for bad arguments.
int Usage(FILE* to, int code) {
    std::fprintf(to,
                 "usage: peer_irrlicht --data DIR --seconds N --frame-times FILE [--screenshot PPM] [--velmor-work]\n"
                 "  draws the peer benchmark's scene through Irrlicht at %d x %d for N seconds\n"
                 "  (1 to 3600), writing when each frame was shown to FILE; the textures come\n"
                 "  from DIR/Data/Textures; one more frame goes to PPM (binary) when named. Prints\n"
                 "  \"triangles T\" (drawn per frame, averaged). --velmor-work does the work the\n"
                 "  saver does: trilinear filtering, 32-bit textures, the models and the ground\n"
                 "  lit per pixel through a GLSL material.\n",
                 peer::kWidth, peer::kHeight);
    return code;
}

// A lit, textured, static mesh of one buffer (which it takes over).
// Velmor's work (--velmor-work): the GLSL material that lights per pixel as
// the saver's lighting effect does for a scene with an ambient light and no
// direction light (the texture times the ambient, the normal normalised),
// and trilinear filtering.
s32 g_PerPixelMaterial = -1;
// FinishMesh reads this and g_PerPixelMaterial while it builds a mesh, so main must set both
// before the first mesh; a later change would not reach finished buffers.
bool g_Trilinear = false;

// The driver calls this back whenever it sets up the GLSL material, so the uniforms are filled
// again for each use. It is reference counted: the material keeps its own reference and main drops
// the first one.
class AmbientConstants : public video::IShaderConstantSetCallBack {
public:
    void OnSetConstants(video::IMaterialRendererServices* services, s32) override {
        // Texture unit 0 is the layer FinishMesh puts the mesh's texture in; the two must agree.
        const s32 unit = 0;
        services->setPixelShaderConstant("tex", &unit, 1);
        const f32 ambient[4] = {peer::kAmbient, peer::kAmbient, peer::kAmbient, 1};
        services->setPixelShaderConstant("ambient", ambient, 4);
    }
};

const char* kPerPixelVertex = R"(varying vec3 normal;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
})";
// The normal is multiplied by zero, so the light equals the ambient and only the cost of
// normalising remains. The length test avoids dividing by zero for a vanishing normal.
const char* kPerPixelPixel = R"(uniform sampler2D tex;
uniform vec4 ambient;
varying vec3 normal;
void main() {
    float len = length(normal);
    vec3 n = len > 1e-6 ? normal / len : vec3(0.0);
    vec3 light = ambient.rgb + 0.0 * n;
    vec4 t = texture2D(tex, gl_TexCoord[0].xy);
    gl_FragColor = vec4(t.rgb * light, t.a);
})";

// Takes over the caller's reference to the buffer: the mesh grabs it, then the drop gives up the
// creator's. The returned mesh carries one reference that the caller must drop once a node holds
// it.
scene::SMesh* FinishMesh(scene::SMeshBuffer* buffer, video::ITexture* texture) {
    buffer->Material.setTexture(0, texture);
    buffer->Material.Lighting = true;
    // A negative number means no GLSL material was made, and the buffer keeps Irrlicht's default
    // fixed-function one.
    if (g_PerPixelMaterial >= 0) buffer->Material.MaterialType = video::E_MATERIAL_TYPE(g_PerPixelMaterial);
    if (g_Trilinear) buffer->Material.setFlag(video::EMF_TRILINEAR_FILTER, true);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    // The mesh's box is joined from its buffers' boxes, so the buffer's own has to be computed
    // first.
    mesh->recalculateBoundingBox();
    mesh->setHardwareMappingHint(scene::EHM_STATIC);
    return mesh;
}

// One buffer of shared corners: equal corners of neighbouring triangles
// become one vertex, as an indexed mesh holds them.
scene::SMesh* SphereMesh(video::ITexture* texture) {
    auto* buffer = new scene::SMeshBuffer;
    // Maps position and texture coordinates to a vertex index. The normal is not part of the key,
    // so corners that match in these five values share the normal of the first one met. Indices
    // are 16 bits, which allows at most 65536 distinct corners.
    std::map<std::tuple<float, float, float, float, float>, u16> seen;
    for (const peer::Vertex& v : peer::SphereTriangles()) {
        const auto key = std::make_tuple(v.x, v.y, v.z, v.u, v.v);
        auto it = seen.find(key);
        if (it == seen.end()) {
            // The size before the push is the index the new vertex gets: 0 for the first corner, 1
            // for the next distinct one.
            it = seen.emplace(key, u16(buffer->Vertices.size())).first;
            buffer->Vertices.push_back(video::S3DVertex(v.x, v.y, v.z, v.nx, v.ny, v.nz, video::SColor(255, 255, 255, 255), v.u, v.v));
        }
        buffer->Indices.push_back(it->second);
    }
    return FinishMesh(buffer, texture);
}

// The height field as one mesh of the same triangles as the grid's cells.
scene::SMesh* GroundMesh(video::ITexture* texture) {
    auto* buffer = new scene::SMeshBuffer;
    const int n = peer::kTerrainSide;
    const float step = peer::kTerrainSize / float(n - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = peer::TerrainVertexCoord(j), z = peer::TerrainVertexCoord(i);
            const float h = peer::TerrainHeight(x, z);
            // Height differences across two steps give the normal without a division: the slope
            // form (-dh/dx, 1, -dh/dz) scaled by 2 * step. With step 1 and ground rising 1 per
            // unit along x, dx is 2, the vector is (-2, 2, 0), and it normalises to about (-0.71,
            // 0.71, 0).
            const float dx = peer::TerrainHeight(x + step, z) - peer::TerrainHeight(x - step, z);
            const float dz = peer::TerrainHeight(x, z + step) - peer::TerrainHeight(x, z - step);
            core::vector3df normal(-dx, 2 * step, -dz);
            normal.normalize();
            buffer->Vertices.push_back(video::S3DVertex(core::vector3df(x, h, z), normal, video::SColor(255, 255, 255, 255),
                                                        core::vector2df(float(j) * peer::kGroundRepeatsPerCell,
                                                                        -float(i) * peer::kGroundRepeatsPerCell)));
        }
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // Vertices lie row by row, so row i, column j is i * n + j. For n = 3 the first cell
            // has a = 0, b = 3, c = 4, d = 1, giving triangles 0 3 4 and 0 4 1 that share the
            // diagonal a-c. The 16-bit indices hold only while n is at most 256.
            const u16 a = u16(i * n + j), b = u16((i + 1) * n + j), c = u16((i + 1) * n + j + 1), d = u16(i * n + j + 1);
            for (u16 k : {a, b, c, a, c, d}) buffer->Indices.push_back(k);
        }
    return FinishMesh(buffer, texture);
}
}  // namespace

int main(int argc, char** argv) {
    std::string data, timesFile, screenshot;
    double seconds = 0;
    bool velmorWork = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return Usage(stdout, 0);
        if (a == "--velmor-work") {
            velmorWork = true;
            continue;
        }
        if (a == "--version") {
            std::printf("peer_irrlicht (Irrlicht %s)\n", IRRLICHT_SDK_VERSION);
            return 0;
        }
        // Options without a value are handled above; whatever gets here takes the next argument as
        // its value, so a last word with nothing after it ends in the usage text.
        if (i + 1 >= argc) return Usage(stderr, 2);
        const char* value = argv[++i];
        if (a == "--data") {
            data = value;
        } else if (a == "--seconds") {
            seconds = std::atof(value);
        } else if (a == "--frame-times") {
            timesFile = value;
        } else if (a == "--screenshot") {
            screenshot = value;
        } else {
            return Usage(stderr, 2);
        }
    }
    // Text that is no number reads as 0 from atof and fails the range. Testing for the negated
    // range also refuses NaN, for which each comparison is false.
    if (data.empty() || timesFile.empty() || !(seconds >= 1 && seconds <= 3600)) return Usage(stderr, 2);

    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2d<u32>(peer::kWidth, peer::kHeight);
    params.Bits = 32;
    params.ZBufferBits = 24;
    // Waiting for the display's refresh would cap the frame rate and hide the drawing cost.
    params.Vsync = false;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device) {
        std::fprintf(stderr, "peer_irrlicht: no OpenGL device (is DISPLAY set?)\n");
        return 1;
    }
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    // Has to come before any texture is loaded or mesh built, since the creation flag affects only
    // later loads and FinishMesh copies the two globals into materials.
    if (velmorWork) {
        // The saver keeps textures at 32 bits (no compression on a software
        // renderer) and filters them trilinearly.
        driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
        g_Trilinear = true;
        video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
        auto* constants = new AmbientConstants;
        if (gpu)
            g_PerPixelMaterial = gpu->addHighLevelShaderMaterial(kPerPixelVertex, "main", video::EVST_VS_1_1,
                                                                 kPerPixelPixel, "main", video::EPST_PS_1_1, constants);
        // Releases main's reference in either case: with a material the driver still holds one,
        // without programming services this frees the object and the index stays -1.
        constants->drop();
        if (g_PerPixelMaterial < 0) {
            std::fprintf(stderr, "peer_irrlicht: the per-pixel GLSL material did not build\n");
            device->drop();
            return 1;
        }
    }
    const std::string textures = data + "/Data/Textures/";
    // Textures belong to the driver's cache, so they are not dropped here; they go with the
    // device.
    video::ITexture* sphereTexture = driver->getTexture((textures + peer::kSphereTexture).c_str());
    video::ITexture* groundTexture = driver->getTexture((textures + "Terra/" + peer::kGroundTexture).c_str());
    video::ITexture* spriteTexture = driver->getTexture((textures + peer::kSpriteTexture).c_str());
    if (!sphereTexture || !groundTexture || !spriteTexture) {
        std::fprintf(stderr, "peer_irrlicht: cannot read the textures in %s\n", textures.c_str());
        device->drop();
        return 1;
    }

    scene::SMesh* sphere = SphereMesh(sphereTexture);
    std::vector<scene::IMeshSceneNode*> spheres;
    // All sphere nodes share one mesh, and each holds a reference, so main can drop its own
    // straight after.
    for (int i = 0; i < peer::kSphereCount; ++i) spheres.push_back(smgr->addMeshSceneNode(sphere));
    sphere->drop();
    scene::SMesh* ground = GroundMesh(groundTexture);
    smgr->addMeshSceneNode(ground);
    ground->drop();

    smgr->setAmbientLight(video::SColorf(peer::kAmbient, peer::kAmbient, peer::kAmbient));
    // Lights the meshes only under the fixed-function material; the GLSL one reads nothing but the
    // ambient.
    smgr->addLightSceneNode(nullptr, core::vector3df(peer::kLightX, peer::kLightY, peer::kLightZ),
                            video::SColorf(peer::kLightR, peer::kLightG, peer::kLightB), peer::kLightRadius);

    scene::IParticleSystemSceneNode* sparks =
        smgr->addParticleSystemSceneNode(false, nullptr, -1, core::vector3df(peer::kEmitterX, peer::kEmitterY, peer::kEmitterZ));
    // Particles per spawn over seconds per spawn gives a rate: 5 every 0.5 seconds would be 10 a
    // second. Passing it as both minimum and maximum keeps the emission steady.
    const float perSecond = float(peer::kSpawnCount) / peer::kSpawnInterval;
    const float speed = (peer::kParticleSpeedMin + peer::kParticleSpeedMax) / 2 / 1000;  // units a millisecond
    scene::IParticleEmitter* emitter = sparks->createBoxEmitter(
        core::aabbox3df(-peer::kEmitterBoxX / 2, -peer::kEmitterBoxY / 2, -peer::kEmitterBoxZ / 2, peer::kEmitterBoxX / 2,
                        peer::kEmitterBoxY / 2, peer::kEmitterBoxZ / 2),
        core::vector3df(0, speed, 0), u32(perSecond), u32(perSecond), video::SColor(255, 255, 255, 255),
        video::SColor(255, 255, 255, 255), u32(peer::kParticleLifeMin * 1000), u32(peer::kParticleLifeMax * 1000), 30,
        core::dimension2df(peer::kParticleSize, peer::kParticleSize), core::dimension2df(peer::kParticleSize, peer::kParticleSize));
    sparks->setEmitter(emitter);
    emitter->drop();
    // Over its last 500 milliseconds a particle's colour goes to black, which adds nothing under
    // the additive blending set below, so it vanishes smoothly.
    scene::IParticleAffector* fade = sparks->createFadeOutParticleAffector(video::SColor(0, 0, 0, 0), 500);
    sparks->addAffector(fade);
    fade->drop();
    sparks->setMaterialFlag(video::EMF_LIGHTING, false);
    // Sprites still test against the scene's depth but write none, so they do not cut holes in one
    // another.
    sparks->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
    sparks->setMaterialTexture(0, spriteTexture);
    sparks->setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
    if (velmorWork) sparks->setMaterialFlag(video::EMF_TRILINEAR_FILTER, true);

    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode();
    const float deg = peer::kPi / 180;
    camera->setFOV(0.75f * peer::kCameraFov * deg);
    // Irrlicht's field of view is vertical, so the aspect ratio is chosen to make the horizontal
    // one exactly kCameraFov. For 80 degrees the vertical is 60 and the ratio tan 40 / tan 30,
    // about 1.45.
    camera->setAspectRatio(std::tan(peer::kCameraFov * deg / 2) / std::tan(0.75f * peer::kCameraFov * deg / 2));
    camera->setNearValue(peer::kNear);
    camera->setFarValue(peer::kFar);

    std::vector<long long> shown;
    // Room for 1000 frames a second, so the vector seldom has to grow and copy itself inside the
    // timed loop.
    shown.reserve(size_t(seconds * 1000));
    unsigned long long triangles = 0;
    const long long start = SteadyNowNs();
    const long long end = start + (long long)(seconds * 1e9);
    // Handles window events and turns false when the window is closed; the frames shown until then
    // are still reported.
    while (device->run()) {
        const long long now = SteadyNowNs();
        if (now >= end) break;
        // Subtracts as integers first: a raw nanosecond count would lose far too much precision in
        // a float.
        const float t = float(double(now - start) * 1e-9);
        for (int i = 0; i < peer::kSphereCount; ++i) {
            const peer::SpherePlace at = peer::SphereAt(i);
            // The spin angle in degrees also drives the wobble circle, in radians. At 90 degrees a
            // second, t = 5 gives 450: the rotation wraps to 90 and the sine and cosine land on
            // the same angle.
            const float turn = at.degreesPerSecond * t;
            const float a = turn * deg;
            spheres[size_t(i)]->setPosition(core::vector3df(at.x + peer::kSphereWobble * std::cos(a), at.y,
                                                            at.z + peer::kSphereWobble * std::sin(a)));
            spheres[size_t(i)]->setRotation(core::vector3df(0, std::fmod(turn, 360.0f), 0));
        }
        const float lap = t / peer::kCameraLapSeconds;
        // The camera looks at the point a hundredth of a lap ahead on its own path, so it faces
        // along its travel.
        const peer::Point eye = peer::CameraLoopAt(lap), ahead = peer::CameraLoopAt(lap + 0.01f);
        camera->setPosition(core::vector3df(eye.x, eye.y, eye.z));
        camera->setTarget(core::vector3df(ahead.x, ahead.y, ahead.z));

        driver->beginScene(true, true, kBackground);
        smgr->drawAll();
        driver->endScene();
        // The driver settles a frame's count in endScene, so reading it earlier would give the
        // previous frame's.
        triangles += driver->getPrimitiveCountDrawn();
        shown.push_back(SteadyNowNs());
    }
    if (!screenshot.empty()) {
        // Read back before the swap, while the back buffer holds the frame.
        driver->beginScene(true, true, kBackground);
        smgr->drawAll();
        std::vector<unsigned char> rgb(size_t(peer::kWidth) * peer::kHeight * 3);
        // The default alignment of 4 pads rows: a width of 5 would take 16 bytes instead of 15 and
        // run past the tightly sized buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, peer::kWidth, peer::kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        driver->endScene();
        FILE* shot = std::fopen(screenshot.c_str(), "wb");
        bool saved = shot && std::fprintf(shot, "P6\n%d %d\n255\n", peer::kWidth, peer::kHeight) > 0;
        // OpenGL returns the bottom row first while PPM starts at the top, so rows are written
        // from last to first.
        for (int y = peer::kHeight - 1; saved && y >= 0; --y)
            saved = std::fwrite(rgb.data() + size_t(y) * peer::kWidth * 3, 1, size_t(peer::kWidth) * 3, shot) ==
                    size_t(peer::kWidth) * 3;
        // Closing comes first in the expression so that it happens even after a failed write; it
        // can also report an error from flushing.
        if (shot) saved = std::fclose(shot) == 0 && saved;
        if (!saved) {
            std::fprintf(stderr, "peer_irrlicht: cannot write %s\n", screenshot.c_str());
            device->drop();
            return 1;
        }
    }
    device->drop();

    // Written only after the run, which keeps file output out of the measured frames.
    FILE* out = std::fopen(timesFile.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "peer_irrlicht: cannot write %s\n", timesFile.c_str());
        return 1;
    }
    for (long long s : shown) std::fprintf(out, "%lld\n", s);
    const bool written = std::fclose(out) == 0;
    // An empty list must stop here, because the average below divides by the number of frames.
    if (!written || shown.empty()) {
        std::fprintf(stderr, "peer_irrlicht: %s\n", shown.empty() ? "no frame was drawn" : "cannot write the frame times");
        return 1;
    }
    // Integer division drops the fraction: 25 triangles over 2 frames print as 12.
    std::printf("triangles %llu\n", triangles / shown.size());
    return 0;
}
