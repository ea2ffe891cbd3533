// The one place that lists the built-in types. The order of the lists is the
// order of the type tables (and so of the editor's type panel); keeping it
// here, in code that runs at a known moment, means it cannot depend on the
// order in which the linker arranges static initialisers.
#include "nodes/BuiltinTypes.h"

#include "audio/TNode_Music.h"
#include "audio/TNode_Sound.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleBoxEmmiter.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/tracks/TNode_Track.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_GFX_Reflection.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"
#include "scene/TypeTables.h"

namespace {
// Node types in table order. Each entry returns the type's descriptor
// singleton. Types join this list as they are built.
template <class Desc>
TNode_Desc* NodeDesc() {
    return &Desc::Instance();
}
template <class Desc>
TNode_GFX_Desc* GFXDesc() {
    return &Desc::Instance();
}

TNode_Desc* (*const kNodeTypes[])() = {
    NodeDesc<TNode_BillBoards_Desc>,
    NodeDesc<TNode_Fade_Desc>,
    NodeDesc<TNode_Model_Desc>,
    NodeDesc<TNode_SaverController_Desc>,
    NodeDesc<TNode_AmbientLight_Desc>,
    NodeDesc<TNode_DirectionLight_Desc>,
    NodeDesc<TNode_PointLight_Desc>,
    NodeDesc<TNode_SkyBox_Desc>,
    NodeDesc<TNode_Sun_Desc>,
    NodeDesc<TNode_ParticaleBoxEmmiter_Desc>,
    NodeDesc<TNode_ParticaleEmmiter_Desc>,
    NodeDesc<TNode_ParticaleModelBoxEmmiter_Desc>,
    NodeDesc<TNode_ParticaleModelEmmiter_Desc>,
    NodeDesc<TNode_Terra_Desc>,
    NodeDesc<TNode_FlatOcean_Desc>,
    NodeDesc<TNode_Ocean_Desc>,
    NodeDesc<TNode_Track_Desc>,
    NodeDesc<TNode_CameraTrack_Desc>,
    NodeDesc<TNode_DualTriger_Desc>,
    NodeDesc<TNode_Triger_Desc>,
    NodeDesc<TNode_Music_Desc>,
    NodeDesc<TNode_Sound_Desc>,
};

// Modifier types in table order.
TNode_GFX_Desc* (*const kGFXTypes[])() = {
    GFXDesc<TNode_GFX_Attach_Desc>,
    GFXDesc<TNode_GFX_PerPixelLighting_Desc>,
    GFXDesc<TNode_GFX_PL_Flare_Desc>,
    GFXDesc<TNode_GFX_GlobalTerraShadow_Desc>,
    GFXDesc<TNode_GFX_TerraDecal_Desc>,
    GFXDesc<TNode_GFX_TerraGrass_Desc>,
    GFXDesc<TNode_GFX_Reflection_Desc>,
    GFXDesc<TNode_GFX_Track_Desc>,
};
}  // namespace

void RegisterBuiltinTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    for (auto get : kNodeTypes)
        RegisterNodeDesc(get());
    for (auto get : kGFXTypes)
        RegisterGFXDesc(get());
}
