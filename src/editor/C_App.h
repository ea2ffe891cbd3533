// The scene editor's application on the editors' core: the GUI (the
// dialogs of "Data\Editor\Scene_GUI.txt"), the editing object it installs
// into g_Scene (TSceneEditing), the render states and the projection, the
// fly camera, the switch between GUI mode (pointer and dialogs) and fly
// mode (mouse look, movement keys), the wireframe switch, and the frame:
// the scene, post-processing, then in GUI mode the GUI and the pointer.
// Depends on the application core, the GUI manager, the scene manager and
// the editing.
#pragma once

#include <memory>
#include <string>

#include "app/ICore.h"
#include "app/TEditorShell.h"
#include "editor/TFlyCamera.h"
#include "editor/TOptionsDialog.h"
#include "editor/TSceneEditing.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

class C_App : public ICore {
public:
    // Fields of view of the projection (radians), near and far planes.
    static constexpr float kFovX = 0.9308423f, kFovY = 0.6981317f, kNear = 0.05f, kFar = 300.0f;
    static constexpr uint32_t kBackground = 0xFF2B4442;

    C_App();
    ~C_App() override;

    void SetupRenderStates() override;
    void InitApp() override;
    void HandleKeys() override;
    void HandleMouse() override;
    void HandleDialogs() override;
    void RefreshDialogs() override;
    void Update(float dtMs) override;
    void RenderFrame() override;
    void Shutdown() override;
    // Into the project folder (--data), the editor's own files beside the
    // program where the project lacks them; then the window.
    bool CreateAppWindow() override;

    // x scale 1 / tan(fovX / 2), y scale 1 / tan(fovY / 2), left-handed.
    static Matrix Projection();

    TFlyCamera camera;
    TSceneEditing editing;
    TOptionsDialog options;
    bool guiMode = true;
    bool wireframe = false;
    // The post-processing switch: the blur chain runs over the frame while on.
    bool postProcess = false;

protected:
    const char* ProgramName() const override { return "velmor-editor"; }
    const char* Description() const override { return "The scene editor"; }
    int TakeAppOption(int argc, char** argv, int& i, std::string& error) override;
    const char* AppOptionsHelp() const override;
    bool MayClose() override;
    void OnTerminate() override;
    void GuiMouse() override;
    void GuiKeys() override;

private:
    TEditorShell shell;  // project folder, GUI start and pointer
    // The batch export of the command line ("/SCENE /SETTINGS"): the scene
    // below Data/Scenes, the settings file below SaverData.
    std::string batchScene, batchIni;
    bool batch = false;
    bool batchDone = false;
    void RunBatch();
};
