// The scene editor's application on the editors' core: so far the empty
// scene under the editor camera, the post-processing blur chain (its switch
// off until the editor offers one) and the frame drawn and presented; the
// GUI, scene editing and export join with their issues.
// Depends on the application core, the engine and the scene manager.
#pragma once

#include "app/ICore.h"

class C_App : public ICore {
public:
    void SetupRenderStates() override;
    void InitApp() override;
    void Update(float dtMs) override;
    void RenderFrame() override;

    // The post-processing switch: the blur chain runs over the frame while on.
    bool postProcess = false;

protected:
    const char* ProgramName() const override { return "velmor-editor"; }
    const char* Description() const override { return "The scene editor"; }
};
