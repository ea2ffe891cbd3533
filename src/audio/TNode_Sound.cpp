/*
 * Plays one sample per node and works out its loudness from the distance to the camera. Start
 * loads the sample and sets its first volume, Activate plays or stops it, and Update then steers
 * direction and volume each frame while the scene plays. Stop frees the sample. The link to
 * g_Sound is the index in sample, where -1 stands for none and is ignored by the manager's calls,
 * so a node without a file needs no checks of its own.
 */
#include "audio/TNode_Sound.h"

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "engine/render/TRenderDevice.h"
#include "engine/mesh/TMesh.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kSoundIndexName = "SFX";  // shared with Music nodes
constexpr const char* kSpeakerMesh = "speaker.EMD";
constexpr const char* kEditorMeshFolder = "Data/Editor/Meshes/";
constexpr uint32_t kDistanceColour = 0x0FFFFF00;
constexpr uint32_t kFallColour = 0xFF00FF00;
}  // namespace

void TNode_Sound::Init() {
    is3D = true;
    distance = 30.0f;
    distToFall = 10.0f;
    looped = false;
    soundFile[0] = '\0';
    sample = -1;
    volume = 1.0f;
    // Counts the Updates that still refresh world and the speaker's place: the next two do so,
    // later ones skip it until dirty is raised again.
    dirty = 2;
    RegisterRender(this, RenderNodeCallback, nullptr, 0);
    AddToTypeIndex(this, kSoundIndexName);
    speakerMesh = g_Meshes.Load(kSpeakerMesh, kEditorMeshFolder);
}

void TNode_Sound::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "SFX", soundFile);
    w.WriteBool(5, "SND3D", is3D);
    w.WriteBool(5, "Looped", looped);
    w.WriteFloat(5, "Distance", distance);
    w.WriteFloat(5, "DistToFall", distToFall);
    w.WriteFloat(5, "Volume", volume);
}

void TNode_Sound::ReadProperties(const TiXmlElement* props) {
    ReadString(props, "SFX", soundFile);
    ReadBool(props, "SND3D", is3D);
    ReadBool(props, "Looped", looped);
    ReadFloat(props, "Distance", distance);
    ReadFloat(props, "DistToFall", distToFall);
    ReadFloat(props, "Volume", volume);
    if (!soundFile[0]) return;
    // Loaded once and let go: the sample table then names the file, which
    // is how the export knows to ship it.
    int once = g_Sound.LoadSample(soundFile, 0);
    g_Sound.StopSample(once);
    g_Sound.FreeSample(once);
}

void TNode_Sound::Start() {
    // The 3-D flag is fixed at loading, so a change of is3D reaches the sample only at the next
    // Start.
    sample = soundFile[0] ? g_Sound.LoadSample(soundFile, is3D ? kAudioSample3D : 0) : -1;
    // A placed sound starts silent; Update gives it its volume.
    g_Sound.SetSampleDefaults(sample, -1, is3D ? 0 : static_cast<int>(volume * 100), -1);
}

void TNode_Sound::Activate(bool on) {
    TNode::Activate(on);
    if (on)
        g_Sound.PlaySample(sample, looped);
    else
        g_Sound.StopSample(sample);
}

float TNode_Sound::DistanceFactor(float d) const {
    if (d <= distToFall) return 1.0f;
    if (d > distance) return 0.0f;
    // With distance 30 and distToFall 10, d = 20 gives (30 - 20) / (30 - 10) = 0.5. The divisor
    // cannot be zero: this line is reached only when distToFall < d <= distance.
    return (distance - d) / (distance - distToFall);
}

void TNode_Sound::Update(float /*dt*/) {
    if (dirty > 0) {
        --dirty;
        world = MatrixTranslation(position.x, position.y, position.z);
        if (TMesh* speaker = g_Meshes.Get(speakerMesh.index)) speaker->SetPosition(position.x, position.y, position.z);
    }
    // A flat sound needs nothing per frame; it keeps the volume Start gave it.
    if (!g_Scene.playing || !is3D) return;
    // The listener is the camera at the origin looking along +z.
    Vec3 p = Vec3TransformCoord(position, g_Device.GetView());
    float d = Vec3Length(p);
    // A camera sitting on the source hears it straight ahead.
    Vec3 dir = d > 0.0f ? p * (1.0f / d) : Vec3{0, 0, 1};
    g_Sound.SetSample3DPosition(sample, dir.x, dir.y, dir.z, 0, 0, 0);
    g_Sound.SetSample3DAttributes(sample, kBackendDistance, kBackendDistance, -1, -1, 0);
    // A factor of 0.5 and a volume of 0.5 give 25 on the manager's 0 to 100 scale. The two -1
    // values leave frequency and pan alone.
    g_Sound.SetSampleAttributes(sample, -1, static_cast<int>(DistanceFactor(d) * volume * 100), -1);
}

void TNode_Sound::Render() {
    if (!g_Scene.showAllIcons && !selected) return;
    if (selected) {
        // The two ranges, one circle about each axis.
        for (int plane = 0; plane < 3; ++plane) {
            g_Device.DrawCircle(position.x, position.y, position.z, distance, plane, kDistanceColour,
                                kDistanceColour, false);
            g_Device.DrawCircle(position.x, position.y, position.z, distToFall, plane, kFallColour, kFallColour,
                                false);
        }
    }
    // The cache shares one speaker mesh between all sound nodes, so each
    // places it at itself before drawing.
    if (TMesh* speaker = g_Meshes.Get(speakerMesh.index)) {
        speaker->SetPosition(position.x, position.y, position.z);
        speaker->Draw();
    }
}

void TNode_Sound::Stop() {
    g_Sound.StopSample(sample);
    g_Sound.FreeSample(sample);
}

void TNode_Sound::Release() {
    // FreeSample sets sample to -1, so after a Stop this call finds nothing left to free.
    g_Sound.FreeSample(sample);
    RemoveFromTypeIndex(this, kSoundIndexName);
    // Takes the same callback and null argument as RegisterRender in Init; a registration left
    // behind would still point to this node after its end.
    UnregisterRender(this, RenderNodeCallback, nullptr);
}

TNode_Desc* TNode_Sound::GetDesc() { return &TNode_Sound_Desc::Instance(); }

TNode_Sound_Desc& TNode_Sound_Desc::Instance() {
    static TNode_Sound_Desc desc;
    return desc;
}

TNode* TNode_Sound_Desc::NewNode() { return new TNode_Sound; }

void TNode_Sound_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Sound*>(to);
    auto* f = static_cast<TNode_Sound*>(from);
    t->is3D = f->is3D;
    t->distance = f->distance;
    t->distToFall = f->distToFall;
    t->looped = f->looped;
    CopyText(t->soundFile, f->soundFile);
    t->sample = f->sample;
    t->volume = f->volume;
    t->speakerMesh = f->speakerMesh;
}

void TNode_Sound::ApplyManipulator() { TakeManipulatorTransform(false, false); }

void TNode_Sound::SyncManipulator() { GiveManipulatorTransform(false, false); }
