#include "audio/TNode_Music.h"

#include <algorithm>

#include "log/SceneWriter.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/TScene.h"

namespace {
// Music and sound nodes share one list in the type index.
constexpr const char* kSoundIndexName = "SFX";
}  // namespace

void TNode_Music::Init() {
    volume = 1.0f;
    startFile[0] = '\0';
    loopFile[0] = '\0';
    startStream = -1;
    loopStream = -1;
    AddToTypeIndex(this, kSoundIndexName);
}

void TNode_Music::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "Start", startFile);
    w.WriteString(5, "Loop", loopFile);
    w.WriteFloat(5, "Volume", volume);
}

void TNode_Music::ReadProperties(const TiXmlElement* props) {
    ReadString(props, "Start", startFile);
    if (startFile[0]) startStream = g_Sound.LoadStream(startFile, 0);
    ReadString(props, "Loop", loopFile);
    if (loopFile[0]) loopStream = g_Sound.LoadStream(loopFile, kAudioLoop);
    ReadFloat(props, "Volume", volume);
}

bool TNode_Music::HasIntro() const { return startFile[0] && g_Sound.IsStreamLoaded(startStream); }

void TNode_Music::Start() {
    // An intro that did not load counts as none, so the loop still plays.
    if (HasIntro()) {
        gain = 1.0f;
        g_Sound.SetStreamAttributes(startStream, -1, static_cast<int>(volume * 100), -1);
        g_Sound.SetStreamAttributes(loopStream, -1, static_cast<int>(volume * 100), -1);
    } else {
        gain = 0.0f;
        g_Sound.SetStreamAttributes(loopStream, -1, 0, -1);
    }
}

void TNode_Music::Activate(bool on) {
    TNode::Activate(on);
    if (!IsActive()) return;  // deactivating leaves the music playing
    if (HasIntro()) {
        // The callback is in place before the intro starts, so even a very
        // short intro hands over to the loop.
        g_Sound.SetStreamSync(startStream, kAudioSyncEnd, IntroEnded, this);
        g_Sound.PlayStream(startStream, false);
    } else {
        g_Sound.PlayStream(loopStream, true);
    }
}

void TNode_Music::IntroEnded(HSYNC, HCHANNEL, uint32_t, void* user) {
    auto* node = static_cast<TNode_Music*>(user);
    g_Sound.PlayStream(node->loopStream, true);
}

void TNode_Music::Update(float dt) {
    TNode::Update(dt);
    if (!g_Scene.playing) return;
    gain = std::min(1.0f, gain + dt * kFadeInPerSecond);
    g_Sound.SetStreamAttributes(loopStream, -1, static_cast<int>(volume * gain * 100), -1);
}

void TNode_Music::Stop() {
    g_Sound.StopStream(startStream);
    g_Sound.StopStream(loopStream);
}

void TNode_Music::Release() {
    // The intro's callback must never reach a node that is gone.
    g_Sound.RemoveStreamSync(startStream, IntroEnded, this);
    RemoveFromTypeIndex(this, kSoundIndexName);
}

TNode_Desc* TNode_Music::GetDesc() { return &TNode_Music_Desc::Instance(); }

TNode_Music_Desc& TNode_Music_Desc::Instance() {
    static TNode_Music_Desc desc;
    return desc;
}

TNode* TNode_Music_Desc::NewNode() { return new TNode_Music; }

void TNode_Music_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Music*>(to);
    auto* f = static_cast<TNode_Music*>(from);
    CopyText(t->startFile, f->startFile);
    CopyText(t->loopFile, f->loopFile);
    t->startStream = f->startStream;
    t->loopStream = f->loopStream;
    t->gain = f->gain;
    t->volume = f->volume;
}
