#include "ContentFigure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "ContentMesh.h"
#include "platform/TextUtil.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180;

// The skeleton in its rest pose: arms hanging at the sides. Every bone's
// rest rotation is the identity, so its bind matrix is a translation to its
// joint and the clips only have to turn bones about their joints.
enum Bone {
    Hips, Spine, Chest, Neck, Head,
    LClavicle, LUpperArm, LForearm, LHand, LFingers, LThumb,
    RClavicle, RUpperArm, RForearm, RHand, RFingers, RThumb,
    LThigh, LShin, LFoot, LToes,
    RThigh, RShin, RFoot, RToes,
    kBoneCount
};

struct BoneDef {
    const char* name;
    int parent;
    Vec3 joint;  // model space
};

// The right side mirrors the left (x negated).
const std::array<BoneDef, kBoneCount> kBones = {{
    {"Hips", -1, {0, 0.98f, 0}},
    {"Spine", Hips, {0, 1.08f, 0}},
    {"Chest", Spine, {0, 1.26f, 0}},
    {"Neck", Chest, {0, 1.48f, 0}},
    {"Head", Neck, {0, 1.57f, 0.01f}},
    {"L_Clavicle", Chest, {-0.03f, 1.45f, 0}},
    {"L_UpperArm", LClavicle, {-0.19f, 1.44f, 0}},
    {"L_Forearm", LUpperArm, {-0.22f, 1.17f, -0.01f}},
    {"L_Hand", LForearm, {-0.24f, 0.93f, 0}},
    {"L_Fingers", LHand, {-0.245f, 0.855f, 0.005f}},
    {"L_Thumb", LHand, {-0.235f, 0.905f, 0.03f}},
    {"R_Clavicle", Chest, {0.03f, 1.45f, 0}},
    {"R_UpperArm", RClavicle, {0.19f, 1.44f, 0}},
    {"R_Forearm", RUpperArm, {0.22f, 1.17f, -0.01f}},
    {"R_Hand", RForearm, {0.24f, 0.93f, 0}},
    {"R_Fingers", RHand, {0.245f, 0.855f, 0.005f}},
    {"R_Thumb", RHand, {0.235f, 0.905f, 0.03f}},
    {"L_Thigh", Hips, {-0.1f, 0.93f, 0}},
    {"L_Shin", LThigh, {-0.1f, 0.51f, 0.01f}},
    {"L_Foot", LShin, {-0.1f, 0.09f, -0.01f}},
    {"L_Toes", LFoot, {-0.1f, 0.035f, 0.12f}},
    {"R_Thigh", Hips, {0.1f, 0.93f, 0}},
    {"R_Shin", RThigh, {0.1f, 0.51f, 0.01f}},
    {"R_Foot", RShin, {0.1f, 0.09f, -0.01f}},
    {"R_Toes", RFoot, {0.1f, 0.035f, 0.12f}},
}};

// One capsule of the body, skinned to its bone; with blend, the end at a
// is shared with the parent bone so the joint bends smoothly.
struct Limb {
    int bone;
    Vec3 a, b;
    float ra, rb;
    bool skin;  // the skin material, else the clothes
    bool blend;
};

Vec3 Mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }

std::vector<Limb> Limbs() {
    std::vector<Limb> body = {
        {Hips, {-0.08f, 0.95f, 0}, {0.08f, 0.95f, 0}, 0.12f, 0.12f, false, false},
        {Spine, {0, 1.0f, 0}, {0, 1.2f, 0}, 0.125f, 0.13f, false, true},
        {Chest, {-0.09f, 1.33f, 0}, {0.09f, 1.33f, 0}, 0.13f, 0.13f, false, false},
        {Neck, {0, 1.45f, 0}, {0, 1.57f, 0.01f}, 0.05f, 0.045f, true, true},
        {Head, {0, 1.63f, 0.02f}, {0, 1.7f, 0.02f}, 0.1f, 0.1f, true, false},
        {Head, {0, 1.66f, 0.1f}, {0, 1.645f, 0.125f}, 0.018f, 0.015f, true, false},  // the nose shows the front
    };
    // Left side; the right side is its mirror image.
    const std::vector<Limb> side = {
        {LClavicle, {-0.03f, 1.44f, 0}, {-0.19f, 1.44f, 0}, 0.06f, 0.06f, false, false},
        {LUpperArm, {-0.19f, 1.44f, 0}, {-0.22f, 1.17f, -0.01f}, 0.055f, 0.045f, false, true},
        {LForearm, {-0.22f, 1.17f, -0.01f}, {-0.24f, 0.94f, 0}, 0.045f, 0.035f, false, true},
        {LHand, {-0.24f, 0.93f, 0.005f}, {-0.245f, 0.87f, 0.005f}, 0.035f, 0.03f, true, false},
        {LFingers, {-0.245f, 0.85f, 0.005f}, {-0.245f, 0.79f, 0.01f}, 0.025f, 0.02f, true, false},
        {LThumb, {-0.235f, 0.9f, 0.03f}, {-0.235f, 0.86f, 0.05f}, 0.015f, 0.013f, true, false},
        {LThigh, {-0.1f, 0.93f, 0}, {-0.1f, 0.51f, 0.01f}, 0.08f, 0.055f, false, true},
        {LShin, {-0.1f, 0.51f, 0.01f}, {-0.1f, 0.1f, -0.01f}, 0.052f, 0.04f, false, true},
        {LFoot, {-0.1f, 0.045f, -0.04f}, {-0.1f, 0.045f, 0.1f}, 0.045f, 0.045f, false, false},
        {LToes, {-0.1f, 0.035f, 0.12f}, {-0.1f, 0.035f, 0.16f}, 0.035f, 0.035f, false, false},
    };
    for (const Limb& l : side) {
        body.push_back(l);
        Limb r = l;
        r.bone = l.bone + (RClavicle - LClavicle);
        if (l.bone >= LThigh) r.bone = l.bone + (RThigh - LThigh);
        r.a = Mirror(l.a);
        r.b = Mirror(l.b);
        body.push_back(r);
    }
    return body;
}

// Euler angles (degrees, about x, y, z) of every bone at one moment, and
// the lift of the hips.
struct Pose {
    std::array<Vec3, kBoneCount> turn{};
    float lift = 0;
};

float Smooth(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Turning a bone by a positive x angle swings what hangs below it
// backwards (towards -z); a positive z angle swings it towards +x.
Pose IdlePose(float t, float length) {
    Pose p;
    float s = 2 * kPi * t / length;
    p.turn[Chest].x = 1.5f * std::sin(s * 2);  // breathing
    p.turn[Head].y = 10 * std::sin(s);
    p.turn[Head].x = 3 * std::sin(s * 2 + 1);
    p.turn[Hips].z = 1.5f * std::sin(s);
    p.turn[LUpperArm].z = -4 - 1.5f * std::sin(s * 2);
    p.turn[RUpperArm].z = 4 + 1.5f * std::sin(s * 2);
    p.turn[LForearm].x = p.turn[RForearm].x = -8;
    p.turn[LFingers].x = p.turn[RFingers].x = -15;
    p.lift = -0.005f * (1 - std::cos(s * 2));
    return p;
}

Pose WalkPose(float t, float length) {
    Pose p;
    float s = 2 * kPi * t / length;
    float swing = std::sin(s);
    p.turn[LThigh].x = -28 * swing;
    p.turn[RThigh].x = 28 * swing;
    // The knee folds while its leg swings forward, and the foot follows.
    p.turn[LShin].x = 6 + 45 * std::max(0.0f, std::cos(s));
    p.turn[RShin].x = 6 + 45 * std::max(0.0f, -std::cos(s));
    p.turn[LFoot].x = -0.5f * p.turn[LShin].x + 10 * swing;
    p.turn[RFoot].x = -0.5f * p.turn[RShin].x - 10 * swing;
    p.turn[LUpperArm].x = 22 * swing;
    p.turn[RUpperArm].x = -22 * swing;
    p.turn[LUpperArm].z = -6;
    p.turn[RUpperArm].z = 6;
    p.turn[LForearm].x = -18 - 8 * std::max(0.0f, -swing);
    p.turn[RForearm].x = -18 - 8 * std::max(0.0f, swing);
    p.turn[Hips].y = 6 * swing;
    p.turn[Chest].y = -9 * swing;
    p.turn[Spine].x = -4;  // leaning into the step
    p.turn[Hips].z = 2 * std::cos(2 * s);
    p.turn[Head].x = 4;
    // Highest while the legs pass each other, lowest with both feet apart.
    p.lift = 0.025f * std::cos(2 * s) - 0.02f;
    return p;
}

Pose WavePose(float t, float length) {
    Pose p = IdlePose(0, length);
    float up = Smooth(0.0f, 0.5f, t) * Smooth(length, length - 0.5f, t);
    float wave = std::sin(2 * kPi * 2.5f * (t - 0.5f)) * Smooth(0.4f, 0.7f, t) * Smooth(length - 0.4f, length - 0.7f, t);
    p.turn[RUpperArm].z = 4 + 136 * up;
    p.turn[RUpperArm].x = -15 * up;
    p.turn[RForearm].z = 25 * up + 22 * wave;
    p.turn[RHand].z = 10 * wave;
    p.turn[RFingers].x = 0;
    p.turn[Head].y = 12 * up;
    p.turn[Head].z = -6 * up;
    p.turn[Chest].z = -4 * up;
    return p;
}

Pose LookPose(float t, float length) {
    Pose p = IdlePose(0, length);
    float glance = std::sin(2 * kPi * t / length) * Smooth(0.0f, 0.3f, t) * Smooth(length, length - 0.3f, t);
    p.turn[Head].y = 40 * glance;
    p.turn[Neck].y = 15 * glance;
    p.turn[Chest].y = 10 * glance;
    p.turn[Head].x = -5 * std::fabs(glance);
    return p;
}

// Model-space matrix of every bone in a pose.
std::array<Matrix, kBoneCount> PoseMatrices(const Pose& pose) {
    std::array<Matrix, kBoneCount> m;
    for (int i = 0; i < kBoneCount; ++i) {
        const Vec3& a = pose.turn[i];
        Matrix turn = MatrixMultiply(MatrixMultiply(MatrixRotationX(a.x * kDeg), MatrixRotationY(a.y * kDeg)),
                                     MatrixRotationZ(a.z * kDeg));
        const BoneDef& b = kBones[i];
        if (b.parent < 0) {
            m[i] = MatrixMultiply(turn, MatrixTranslation(b.joint.x, b.joint.y + pose.lift, b.joint.z));
        } else {
            Vec3 o = b.joint - kBones[b.parent].joint;
            m[i] = MatrixMultiply(MatrixMultiply(turn, MatrixTranslation(o.x, o.y, o.z)), m[b.parent]);
        }
    }
    return m;
}

TEsaClip MakeClip(int lengthMs, const std::function<Pose(float, float)>& pose) {
    TEsaClip clip;
    clip.length = lengthMs;
    clip.frameDuration = kFigureFrameMs;
    clip.boneCount = kBoneCount;
    clip.tracks.resize(kBoneCount);
    for (int i = 0; i < kBoneCount; ++i) {
        CopyText(clip.tracks[i].boneName, kBones[i].name);
        clip.tracks[i].parent = kBones[i].parent;
    }
    const float seconds = lengthMs / 1000.0f;
    // One key past the last whole frame, so sampling at the clip's end has a
    // pair of keys to blend.
    for (int k = 0; k <= lengthMs / kFigureFrameMs; ++k) {
        const int time = k * kFigureFrameMs;
        std::array<Matrix, kBoneCount> m = PoseMatrices(pose(time / 1000.0f, seconds));
        for (int i = 0; i < kBoneCount; ++i) {
            TBoneTrack& keys = clip.tracks[i].keys;
            Quat q = QuaternionNormalize(QuaternionRotationMatrix(m[i]));
            // Keep neighbouring keys in one hemisphere so they blend the short way.
            if (!keys.rotations.empty()) {
                const Quat& prev = keys.rotations.back().rotation;
                if (prev.x * q.x + prev.y * q.y + prev.z * q.z + prev.w * q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
            }
            keys.rotations.push_back({time, q});
            keys.positions.push_back({time, {m[i].m[3][0], m[i].m[3][1], m[i].m[3][2]}});
        }
    }
    return clip;
}

// The limb's own bone near b; near a it shares the weight with the parent
// bone, half and half at the joint itself.
TSkinWeights LimbWeights(const Limb& l) {
    const int parent = kBones[l.bone].parent;
    if (!l.blend || parent < 0) return [bone = l.bone](const Vec3&) { return std::vector<TBoneWeight>{{bone, 1}}; };
    constexpr float kShared = 0.3f;  // of the limb's length
    return [l, parent](const Vec3& p) {
        Vec3 axis = l.b - l.a;
        float t = Vec3Dot(p - l.a, axis) / Vec3Dot(axis, axis);
        float w = 0.5f * (1 - Smooth(0.0f, kShared, t));
        if (w <= 0) return std::vector<TBoneWeight>{{l.bone, 1}};
        return std::vector<TBoneWeight>{{l.bone, 1 - w}, {parent, w}};
    };
}
}  // namespace

TMeshData FigureMesh() {
    TMeshBuilder b;
    int cloth = b.AddMaterial("figure_cloth.jpg");
    int skin = b.AddMaterial("figure_skin.png");
    for (const Limb& l : Limbs()) {
        b.SetSkin(LimbWeights(l));
        b.Capsule(l.skin ? skin : cloth, l.a, l.b, l.ra, l.rb, 10);
    }
    TMeshData mesh = b.Build("figure");
    for (const BoneDef& def : kBones) {
        TMeshBone bone;
        CopyText(bone.name, def.name);
        bone.parent = def.parent;
        bone.position = def.joint;
        mesh.bones.push_back(bone);
    }
    TMeshAttachment hand;
    CopyText(hand.name, "hand");
    hand.bone = RHand;
    hand.position = {0.245f, 0.87f, 0.035f};
    TMeshAttachment head;
    CopyText(head.name, "head");
    head.bone = Head;
    head.position = {0, 1.8f, 0.02f};
    mesh.attachments = {hand, head};
    return mesh;
}

std::vector<TFigureClip> FigureClips() {
    return {
        {"figure_idle.esa", MakeClip(3000, IdlePose)},
        {"figure_walk.esa", MakeClip(1000, WalkPose)},
        {"figure_wave.esa", MakeClip(2400, WavePose)},
        {"figure_look.esa", MakeClip(2400, LookPose)},
    };
}

namespace {
TAnimLink Link(const char* command, const char* target, float blend) {
    TAnimLink l;
    CopyText(l.command, command);
    CopyText(l.target, target);
    l.blendTime = blend;
    return l;
}

TAnimGraphFileNode Node(const char* name, int clip, bool looped, float x, float y, std::vector<TAnimLink> links,
                        int defaultLink = -1) {
    TAnimGraphFileNode e;
    CopyText(e.node.name, name);
    e.node.clip = clip;
    e.node.looped = looped;
    e.node.links = std::move(links);
    e.node.defaultLink = defaultLink >= 0 ? defaultLink : (e.node.links.empty() ? -1 : 0);
    e.x = x;
    e.y = y;
    return e;
}
}  // namespace

TAnimGraphFile FigureGraph(const char* clipFolder) {
    TAnimGraphFile g;
    CopyText(g.startNode, "Idle");
    const std::vector<TFigureClip> clips = FigureClips();
    for (const TFigureClip& c : clips) {
        TAnimGraphFileClip file;
        CopyText(file.name, c.file);
        CopyText(file.path, clipFolder);
        g.clips.push_back(file);
    }
    // Positions are on the graph editor's canvas (fractions of its view).
    // Looped nodes leave only on a command; the one-off clips fall back on
    // their own, the wave through a random choice of what comes next.
    g.nodes = {
        Node("Idle", 0, true, 0.2f, 0.3f, {Link("walk", "Walk", 0.4f), Link("wave", "Wave", 0.3f), Link("look", "Look", 0.3f)}),
        Node("Walk", 1, true, 0.55f, 0.3f, {Link("idle", "Idle", 0.4f), Link("wave", "Wave", 0.4f)}),
        Node("Wave", 2, false, 0.45f, 0.55f,
             {Link("", "Afterwards", 0.3f), Link("walk", "Walk", 0.4f), Link("idle", "Idle", 0.3f)}),
        Node("Look", 3, false, 0.15f, 0.55f, {Link("", "Idle", 0.3f), Link("walk", "Walk", 0.4f), Link("wave", "Wave", 0.3f)}),
        Node("Afterwards", 0, false, 0.45f, 0.8f, {Link("", "Idle", 0.3f), Link("", "Look", 0.3f), Link("", "Wave", 0.3f)}),
    };
    g.nodes.back().node.logic = true;
    g.nodes.back().node.randomLinkMove = true;
    for (TAnimGraphFileNode& n : g.nodes) {
        const TEsaClip& clip = clips[n.node.clip].clip;
        n.node.startFrame = 0;
        n.node.endFrame = clip.length / clip.frameDuration;
    }
    g.counter = static_cast<int32_t>(g.nodes.size());
    return g;
}
