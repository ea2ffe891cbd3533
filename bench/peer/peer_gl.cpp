// The peer benchmark's ceiling: the same scene (PeerSceneSpec.h, the
// textures the benchmark wrote into the Data tree) drawn the simplest way
// with OpenGL 3.3 straight into the window: one buffer for the sphere drawn
// a hundred times (those in view), one for the ground, the sprites rebuilt
// each frame into one buffer; light per vertex, bilinear textures. Run for
// a number of seconds like the saver's unattended mode, it writes when each
// frame was shown (steady clock, nanoseconds, one a line).
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "PeerSceneSpec.h"

namespace {
// Nanoseconds on the steady clock. The benchmark that starts this program compares the written
// values with its own readings of that clock, so they stay raw and are not made relative to this
// program's start.
long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Hands back the exit code so that main can return the call itself: 0 on stdout for --help, 2 on
// stderr for bad arguments.
int Usage(FILE* to, int code) {
    std::fprintf(to,
                 "usage: peer_gl --data DIR --seconds N --frame-times FILE [--screenshot PPM]\n"
                 "  draws the peer benchmark's scene with plain OpenGL at %d x %d for N seconds\n"
                 "  (1 to 3600), writing when each frame was shown to FILE; the textures come\n"
                 "  from DIR/Data/Textures; the last frame goes to PPM (binary) when named.\n",
                 peer::kWidth, peer::kHeight);
    return code;
}

// Row-vector matrices (v x M), left-handed, as the other two engines use;
// handed to GL as they are, a program's M x v is that product.
struct Mat {
    // Starts as the identity; the ground's world matrix in main relies on that.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// With row vectors the left matrix acts first: Mul(view, projection) views and then projects.
Mat Mul(const Mat& a, const Mat& b) {
    Mat r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}
// The camera's right, up and forward axes fill the first three columns and the eye's offset along
// each, negated, the last row. The sprites read right and up back from those columns. eye and at
// must differ, and not only in height, or a length to divide by is zero.
Mat LookAt(peer::Point eye, peer::Point at) {
    auto norm = [](float& x, float& y, float& z) {
        const float l = std::sqrt(x * x + y * y + z * z);
        x /= l, y /= l, z /= l;
    };
    float zx = at.x - eye.x, zy = at.y - eye.y, zz = at.z - eye.z;
    norm(zx, zy, zz);
    float xx = zz, xy = 0, xz = -zx;  // (0, 1, 0) x z
    norm(xx, xy, xz);
    const float yx = zy * xz - zz * xy, yy = zz * xx - zx * xz, yz = zx * xy - zy * xx;
    Mat r;
    const float v[16] = {xx, yx, zx, 0, xy, yy, zy, 0, xz, yz, zz, 0,
                         -(xx * eye.x + xy * eye.y + xz * eye.z), -(yx * eye.x + yy * eye.y + yz * eye.z),
                         -(zx * eye.x + zy * eye.y + zz * eye.z), 1};
    for (int i = 0; i < 16; ++i) r.m[i] = v[i];
    return r;
}
// Depth comes out as 0 to w: a point at zn gives 0, one at zf gives zf with w also zf. OpenGL
// clips from -w to w, so both vertex shaders stretch it with 2z - w. w itself is the distance
// along the camera's forward axis, which the sphere test in main uses.
Mat Perspective(float fovY, float aspect, float zn, float zf) {
    const float h = 1 / std::tan(fovY / 2), w = h / aspect;
    Mat r;
    const float v[16] = {w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
    for (int i = 0; i < 16; ++i) r.m[i] = v[i];
    return r;
}
// A turn about the vertical axis, then a move: the last row holds the place, so the object's own
// origin lands exactly on x, y, z.
Mat TurnAndPlace(float radians, float x, float y, float z) {
    Mat r;
    const float c = std::cos(radians), s = std::sin(radians);
    const float v[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y, z, 1};
    for (int i = 0; i < 16; ++i) r.m[i] = v[i];
    return r;
}

GLuint Compile(GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "peer_gl: %s\n", log);
    }
    return s;
}
// Both programs share fixed attribute slots, so the vertex layouts can use plain numbers. The
// binding takes effect only at linking and must come before it; a name that a shader lacks, such
// as a_color in the lit one, does no harm.
GLuint Program(const char* vs, const char* fs) {
    const GLuint p = glCreateProgram();
    glAttachShader(p, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fs));
    glBindAttribLocation(p, 0, "a_position");
    glBindAttribLocation(p, 1, "a_normal");
    glBindAttribLocation(p, 2, "a_uv");
    glBindAttribLocation(p, 3, "a_color");
    glLinkProgram(p);
    return p;
}

// Lit per vertex by the ambient and the point light (fading with distance
// over its radius), as a fixed pipeline lights.
const char* kLitVertex = R"(#version 330 core
in vec3 a_position; in vec3 a_normal; in vec2 a_uv;
uniform mat4 world; uniform mat4 viewProj; uniform vec3 lightPos; uniform vec3 lightColour; uniform float ambient;
uniform float lightRadius;
out vec2 v_uv; out vec3 v_light;
void main() {
    vec4 p = world * vec4(a_position, 1.0);
    vec3 n = normalize((world * vec4(a_normal, 0.0)).xyz);
    vec3 d = lightPos - p.xyz;
    float dist = length(d);
    v_light = vec3(ambient) + lightColour * max(dot(n, d / dist), 0.0) / (1.0 + dist / lightRadius);
    v_uv = a_uv;
    gl_Position = viewProj * p;
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
})";
const char* kLitPixel = R"(#version 330 core
in vec2 v_uv; in vec3 v_light; uniform sampler2D tex; out vec4 colour;
void main() { colour = vec4(texture(tex, v_uv).rgb * v_light, 1.0); })";
const char* kSpriteVertex = R"(#version 330 core
in vec3 a_position; in vec2 a_uv; in vec4 a_color; uniform mat4 viewProj; out vec2 v_uv; out vec4 v_colour;
void main() {
    v_uv = a_uv; v_colour = a_color;
    gl_Position = viewProj * vec4(a_position, 1.0);
    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
})";
// The sprites are blended by plain addition, so scaling the colour is what fades them: black adds
// nothing.
const char* kSpritePixel = R"(#version 330 core
in vec2 v_uv; in vec4 v_colour; uniform sampler2D tex; out vec4 colour;
void main() { colour = texture(tex, v_uv) * v_colour; })";

// Returns 0 when the image cannot be read, which main checks. Asking for four channels makes any
// image fit the RGBA upload. The first row of the file lands at v = 0, so v runs down the picture.
// Wrapping stays at OpenGL's default, repeat, which the ground's coordinates beyond 1 need.
GLuint Texture(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!pixels) return 0;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Bilinear within the one nearest mipmap level, with no blend between levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

// Eight floats, 32 bytes; LitLayout's offsets 12 and 24 are the normal and the texture coordinates
// and must follow any change here.
struct LitVertex {
    float x, y, z, nx, ny, nz, u, v;
};
// 24 bytes: the texture coordinates start at 12 and the colour at 20, offsets repeated where main
// draws the sprites.
struct SpriteVertex {
    float x, y, z, u, v;
    unsigned char rgba[4];
};

// Leaves the new buffer bound to target. For an index buffer that binding is recorded in the
// current vertex array, so one must be bound before the call.
GLuint Buffer(GLenum target, const void* data, size_t bytes, GLenum usage) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    glBindBuffer(target, b);
    glBufferData(target, GLsizeiptr(bytes), data, usage);
    return b;
}
// An attribute pointer remembers the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
// bind the mesh's buffer first. It is called again for each mesh and each frame because all share
// one vertex array and the sprites repoint slots 0 and 2 and switch slot 1 off.
void LitLayout() {
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(LitVertex), reinterpret_cast<void*>(24));
}

// A live particle: it rises by vy units a second, and age and life are in seconds.
struct Sprite {
    float x, y, z, vy, age, life;
};
}  // namespace

int main(int argc, char** argv) {
    std::string data, timesFile, screenshot;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return Usage(stdout, 0);
        if (a == "--version") {
            std::printf("peer_gl 1\n");
            return 0;
        }
        // Every option from here on takes a value, so a last word without one is an error; --help
        // and --version have returned already.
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
    // atof gives 0 for text that is no number, which the range turns away; written as a negated
    // range, the test also refuses NaN.
    if (data.empty() || timesFile.empty() || !(seconds >= 1 && seconds <= 3600)) return Usage(stderr, 2);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "peer_gl: %s\n", SDL_GetError());
        return 1;
    }
    // SDL applies these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("peer_gl", 0, 0, peer::kWidth, peer::kHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "peer_gl: no OpenGL 3.3 context: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0);  // as the other two sides ask

    const std::string textures = data + "/Data/Textures/";
    const GLuint sphereTexture = Texture(textures + peer::kSphereTexture);
    const GLuint groundTexture = Texture(textures + "Terra/" + peer::kGroundTexture);
    const GLuint spriteTexture = Texture(textures + peer::kSpriteTexture);
    if (!sphereTexture || !groundTexture || !spriteTexture) {
        std::fprintf(stderr, "peer_gl: cannot read the textures in %s\n", textures.c_str());
        return 1;
    }

    // A core profile context draws nothing without a vertex array; this one serves the whole run.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    std::vector<LitVertex> sphere;
    for (const peer::Vertex& v : peer::SphereTriangles()) sphere.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
    const GLuint sphereBuffer = Buffer(GL_ARRAY_BUFFER, sphere.data(), sphere.size() * sizeof(LitVertex), GL_STATIC_DRAW);

    std::vector<LitVertex> ground;
    const int n = peer::kTerrainSide;
    // n vertices a side enclose n - 1 cells: 5 vertices would make 4 cells, each a quarter of the
    // terrain's size.
    const float step = peer::kTerrainSize / float(n - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = peer::TerrainVertexCoord(j), z = peer::TerrainVertexCoord(i);
            // The slope is taken between the neighbours on both sides, 2 * step apart, and the
            // normal is (-dx, 2 * step, -dz) over its length l. Flat ground gives dx = dz = 0, l =
            // 2 * step and a normal straight up. At the rim the height function is asked one step
            // beyond the grid.
            const float dx = peer::TerrainHeight(x + step, z) - peer::TerrainHeight(x - step, z);
            const float dz = peer::TerrainHeight(x, z + step) - peer::TerrainHeight(x, z - step);
            const float l = std::sqrt(dx * dx + 4 * step * step + dz * dz);
            ground.push_back({x, peer::TerrainHeight(x, z), z, -dx / l, 2 * step / l, -dz / l,
                              float(j) * peer::kGroundRepeatsPerCell, -float(i) * peer::kGroundRepeatsPerCell});
        }
    // The indices are 16 bits wide, so the grid may hold at most 65536 vertices, 256 a side.
    std::vector<uint16_t> cells;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            // The corners of a cell: a, then b one row on, c diagonally across and d beside a.
            // With 5 vertices a side the first cell has a = 0, b = 5, c = 6, d = 1 and gives the
            // triangles 0 5 6 and 0 6 1.
            const uint16_t a = uint16_t(i * n + j), b = uint16_t((i + 1) * n + j), c = uint16_t((i + 1) * n + j + 1),
                           d = uint16_t(i * n + j + 1);
            for (uint16_t k : {a, b, c, a, c, d}) cells.push_back(k);
        }
    const GLuint groundBuffer = Buffer(GL_ARRAY_BUFFER, ground.data(), ground.size() * sizeof(LitVertex), GL_STATIC_DRAW);
    const GLuint groundIndices = Buffer(GL_ELEMENT_ARRAY_BUFFER, cells.data(), cells.size() * 2, GL_STATIC_DRAW);
    // Empty for now; each frame gives it new contents and size.
    const GLuint spriteBuffer = Buffer(GL_ARRAY_BUFFER, nullptr, 0, GL_STREAM_DRAW);

    const GLuint lit = Program(kLitVertex, kLitPixel), sprites = Program(kSpriteVertex, kSpritePixel);
    // glUniform calls act on the program in use, so it is selected first. These values stay with
    // the program and are set once. The sampler is left at its default, unit 0, the unit every
    // texture here is bound to.
    glUseProgram(lit);
    glUniform3f(glGetUniformLocation(lit, "lightPos"), peer::kLightX, peer::kLightY, peer::kLightZ);
    glUniform3f(glGetUniformLocation(lit, "lightColour"), peer::kLightR, peer::kLightG, peer::kLightB);
    glUniform1f(glGetUniformLocation(lit, "ambient"), peer::kAmbient);
    // The light is divided by 1 + distance / radius: half remains at one radius and a quarter at
    // three, so it never quite ends.
    glUniform1f(glGetUniformLocation(lit, "lightRadius"), peer::kLightRadius);
    const GLint litWorld = glGetUniformLocation(lit, "world"), litViewProj = glGetUniformLocation(lit, "viewProj");
    const GLint spriteViewProj = glGetUniformLocation(sprites, "viewProj");

    const float deg = peer::kPi / 180;
    // The vertical angle is three quarters of the horizontal one, and the aspect is then the ratio
    // of the tangents, so that the horizontal angle comes out as exactly kCameraFov. Were that 90
    // degrees, fovY would be 67.5 and the aspect about 1.5, not 4 / 3.
    const float fovY = 0.75f * peer::kCameraFov * deg;
    const float aspect = std::tan(peer::kCameraFov * deg / 2) / std::tan(fovY / 2);
    const Mat projection = Perspective(fovY, aspect, peer::kNear, peer::kFar);
    glViewport(0, 0, peer::kWidth, peer::kHeight);
    glEnable(GL_DEPTH_TEST);
    // The meshes' front faces run clockwise on screen, the reverse of OpenGL's default; culling
    // the spheres' back faces depends on this.
    glFrontFace(GL_CW);

    // A fixed seed, with five numbers drawn per sprite in the order of its braced list, gives the
    // n-th sprite the same place, speed and life in each run, whatever the frame rate.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Sprite> alive;
    std::vector<SpriteVertex> quads;
    // Seconds not yet paid out in sprites. Each whole interval releases one batch and the rest is
    // carried over, so the rate does not hang on the frame rate: with an interval of 0.1 s, 0.25 s
    // owed makes two batches and leaves 0.05 s.
    float spawnClock = 0;

    // Frame times are kept in memory and written after the loop, so no file access falls inside a
    // frame. The room reserved covers 1000 frames a second; a faster run still works, but the
    // vector has to grow.
    std::vector<long long> shown;
    shown.reserve(size_t(seconds * 1000));
    const long long start = SteadyNowNs(), end = start + (long long)(seconds * 1e9);
    long long previous = start;
    bool running = true;
    while (running) {
        for (SDL_Event e; SDL_PollEvent(&e);)
            if (e.type == SDL_QUIT) running = false;
        const long long now = SteadyNowNs();
        if (now >= end) break;
        // The clock values are subtracted as integers before the change to floating point, as a
        // float could not hold a raw reading to the nanosecond.
        const float t = float(double(now - start) * 1e-9), dt = float(double(now - previous) * 1e-9);
        previous = now;
        const float lap = t / peer::kCameraLapSeconds;
        // The camera looks at the point a hundredth of a lap ahead on its own path.
        const peer::Point eye = peer::CameraLoopAt(lap), ahead = peer::CameraLoopAt(lap + 0.01f);
        const Mat view = LookAt(eye, ahead), viewProj = Mul(view, projection);

        glDepthMask(GL_TRUE);  // a clear writes depth only through the mask
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Undoes the blending the previous frame's sprites left switched on.
        glDisable(GL_BLEND);
        glUseProgram(lit);
        glUniformMatrix4fv(litViewProj, 1, GL_FALSE, viewProj.m);

        // The spheres in view: their centres against the frustum's planes
        // in clip space, with the radius as margin.
        glEnable(GL_CULL_FACE);
        glBindTexture(GL_TEXTURE_2D, sphereTexture);
        glBindBuffer(GL_ARRAY_BUFFER, sphereBuffer);
        LitLayout();
        for (int i = 0; i < peer::kSphereCount; ++i) {
            const peer::SpherePlace at = peer::SphereAt(i);
            // One angle does two jobs: it turns the sphere about itself and carries its centre
            // round a small circle of radius kSphereWobble.
            const float a = at.degreesPerSecond * t * deg;
            const Mat world = TurnAndPlace(a, at.x + peer::kSphereWobble * std::cos(a), at.y,
                                           at.z + peer::kSphereWobble * std::sin(a));
            const Mat wvp = Mul(world, viewProj);
            // The sphere's own origin times the matrix is just its last row, so these are the
            // centre's clip coordinates.
            const float cx = wvp.m[12], cy = wvp.m[13], cw = wvp.m[15];
            // A point is in view sideways when |x| and |y| are at most w; the generous margin
            // keeps spheres whose centre is outside but whose edge shows. For a radius of 1, r is
            // 2.5 and the side margin 5: at w = 10 a centre at x = 14 is drawn and one at 16
            // skipped. Depth is not compared with the far plane, so OpenGL clips there.
            const float r = peer::kSphereRadius * 2.5f;
            if (cw < -r || std::fabs(cx) > cw + r * 2 || std::fabs(cy) > cw + r * 2) continue;
            glUniformMatrix4fv(litWorld, 1, GL_FALSE, world.m);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(sphere.size()));
        }
        // The ground and the sprites are drawn from both sides, so their winding does not matter.
        glDisable(GL_CULL_FACE);
        const Mat identity;
        // The ground's vertices are already in world coordinates; without this it would take the
        // last sphere's matrix.
        glUniformMatrix4fv(litWorld, 1, GL_FALSE, identity.m);
        glBindTexture(GL_TEXTURE_2D, groundTexture);
        glBindBuffer(GL_ARRAY_BUFFER, groundBuffer);
        LitLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, groundIndices);
        glDrawElements(GL_TRIANGLES, GLsizei(cells.size()), GL_UNSIGNED_SHORT, nullptr);

        // The sprites: spawned in the box, rising, fading out over their
        // last half second, added to what is there.
        for (spawnClock += dt; spawnClock >= peer::kSpawnInterval; spawnClock -= peer::kSpawnInterval)
            for (int k = 0; k < peer::kSpawnCount; ++k)
                alive.push_back({peer::kEmitterX + (unit(random) - 0.5f) * peer::kEmitterBoxX,
                                 peer::kEmitterY + (unit(random) - 0.5f) * peer::kEmitterBoxY,
                                 peer::kEmitterZ + (unit(random) - 0.5f) * peer::kEmitterBoxZ,
                                 peer::kParticleSpeedMin + unit(random) * (peer::kParticleSpeedMax - peer::kParticleSpeedMin),
                                 0, peer::kParticleLifeMin + unit(random) * (peer::kParticleLifeMax - peer::kParticleLifeMin)});
        quads.clear();
        // Half the size, because the corners lie at -1 and 1 along each axis. Built on the
        // camera's own axes, each quad faces the view squarely.
        const float h = peer::kParticleSize / 2;
        const float rx[3] = {view.m[0] * h, view.m[4] * h, view.m[8] * h};  // the camera's right and up
        const float ux[3] = {view.m[1] * h, view.m[5] * h, view.m[9] * h};
        // Survivors are moved to the front in place. kept never passes the sprite being read, so
        // nothing unread is overwritten and s stays valid for the corners below.
        size_t kept = 0;
        for (Sprite& s : alive) {
            // Ageing comes before the test, so a sprite that is drawn has some life left and its
            // brightness cannot go below zero.
            s.age += dt;
            if (s.age >= s.life) continue;
            s.y += s.vy * dt;
            alive[kept++] = s;
            // With 0.25 s left this is 255 * 0.5, cut to 127; with half a second or more it is the
            // full 255.
            const unsigned char f = (unsigned char)(255 * std::fmin(1.0f, (s.life - s.age) / 0.5f));
            auto corner = [&](float a, float b, float u, float v) {
                quads.push_back({s.x + a * rx[0] + b * ux[0], s.y + a * rx[1] + b * ux[1], s.z + a * rx[2] + b * ux[2],
                                 u, v, {f, f, f, f}});
            };
            // Two triangles without indices: bottom left, top left, top right, then bottom left,
            // top right, bottom right. The bottom corners take v = 1, the image's last row.
            corner(-1, -1, 0, 1), corner(-1, 1, 0, 0), corner(1, 1, 1, 0);
            corner(-1, -1, 0, 1), corner(1, 1, 1, 0), corner(1, -1, 1, 1);
        }
        alive.resize(kept);
        glUseProgram(sprites);
        glUniformMatrix4fv(spriteViewProj, 1, GL_FALSE, viewProj.m);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer);
        // Giving the buffer a whole new store each frame lets the driver hand out fresh memory
        // instead of waiting for the last draw to finish with the old. With no sprites alive both
        // the store and the draw are empty, which OpenGL allows.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(SpriteVertex)), quads.data(), GL_STREAM_DRAW);
        // The sprite program has no normal, and slot 1 still points into the ground's buffer;
        // LitLayout enables it again next frame.
        glDisableVertexAttribArray(1);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), reinterpret_cast<void*>(12));
        // Normalised, so a byte of 255 reaches the shader as 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), reinterpret_cast<void*>(20));
        glEnable(GL_BLEND);
        // Addition gives the same sum in any order, so the sprites need no sorting. The depth test
        // stays on, hiding those behind solid things, while the depth mask below keeps them from
        // hiding one another.
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads.size()));
        glDisableVertexAttribArray(3);

        // Taken once, at the first frame drawn within the last 0.2 s: from 13.8 s on in a 14 s
        // run. Clearing the name afterwards stops a second shot.
        if (!screenshot.empty() && SteadyNowNs() + 200000000LL >= end) {
            // Read back before the swap, while the back buffer holds the frame.
            std::vector<unsigned char> rgb(size_t(peer::kWidth) * peer::kHeight * 3);
            // Rows are packed without padding, as the buffer's size and the PPM format expect.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, peer::kWidth, peer::kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            if (FILE* shot = std::fopen(screenshot.c_str(), "wb")) {
                std::fprintf(shot, "P6\n%d %d\n255\n", peer::kWidth, peer::kHeight);
                // OpenGL returns the bottom row first and a PPM starts at the top, so the rows are
                // written in reverse.
                for (int y = peer::kHeight - 1; y >= 0; --y)
                    std::fwrite(rgb.data() + size_t(y) * peer::kWidth * 3, 1, size_t(peer::kWidth) * 3, shot);
                std::fclose(shot);
            }
            screenshot.clear();
        }
        SDL_GL_SwapWindow(window);
        // Stamped once the swap has returned, so the time covers the frame's drawing calls and its
        // hand-over to the window.
        shown.push_back(SteadyNowNs());
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();

    FILE* out = std::fopen(timesFile.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "peer_gl: cannot write %s\n", timesFile.c_str());
        return 1;
    }
    for (long long s : shown) std::fprintf(out, "%lld\n", s);
    // Buffered text may reach the disk only at fclose, so a full disk can show up here. Either
    // failure gives a non-zero exit code, and the benchmark then discards the run.
    if (std::fclose(out) != 0 || shown.empty()) {
        std::fprintf(stderr, "peer_gl: %s\n", shown.empty() ? "no frame was drawn" : "cannot write the frame times");
        return 1;
    }
    return 0;
}
