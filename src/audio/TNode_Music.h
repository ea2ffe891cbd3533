// Background music node: an intro file played once and then a looping file,
// or the looping file alone, faded in from silence. Plays through g_Sound's
// streams. Depends on the scene framework and the sound manager.
#pragma once

#include "audio/TSoundManager.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_Music : public TNode {
public:
    // Fade-in speed of a loop without intro, per second.
    static constexpr float kFadeInPerSecond = 0.5f;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Activate(bool on) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    TNode_Desc* GetDesc() override;

    char startFile[kSoundNameSize] = {};
    char loopFile[kSoundNameSize] = {};
    int startStream = -1;
    int loopStream = -1;
    float gain = 0.0f;    // run-time fade factor of the loop
    float volume = 1.0f;  // 0..1

private:
    // An intro is named and loaded: it plays first, then hands over.
    bool HasIntro() const;
    // Runs on the audio back end's thread when the intro has ended.
    static void IntroEnded(HSYNC sync, HCHANNEL channel, uint32_t data, void* user);
};

class TNode_Music_Desc : public TNode_Desc {
public:
    static TNode_Music_Desc& Instance();

    const char* GetTypeName() override { return "Music"; }
    const char* GetCategory() override { return "Sound"; }
    const char* GetButtonCaption() override { return "Music"; }
    bool IsVisibleWhenPlaying() override { return false; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override;
    void CopyTypeFields(TNode* to, TNode* from) override;
};
