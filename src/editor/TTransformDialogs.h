// The three transform dialogs of the selected node: "IDD_NODEMOVE",
// "IDD_NODEROTATE" and "IDD_NODESCALE", shown modal. They edit the
// manipulator's position, orientation or scale and hand it to the selected
// node (or modifier) with ApplyManipulator; Cancel puts back what the
// dialog found at opening.
// Depends on the scene manager (selection, manipulator) and the GUI manager.
#pragma once

#include <string>

#include "platform/Math3D.h"

class TScene;

class TTransformDialogs {
public:
    enum Mode { kNone = 0, kMove = 1, kRotate = 2, kScale = 3 };

    explicit TTransformDialogs(TScene& scene) : scene(scene) {}

    // Opens the dialog of a transform mode (1..3) for the selected node.
    void Open(int mode);
    // The dialog's commands of this frame.
    void Poll();
    // The per-frame read-back of the p boxes while a dialog is open.
    void ReadBack();
    void Close(bool restore);
    int OpenMode() const { return mode; }

    // Euler angles (degrees) that rebuild m as rotations by their negatives
    // about X, then Y, then Z.
    static Vec3 AnglesOf(const Matrix& m);
    static Matrix FromAngles(float ax, float ay, float az);

private:
    void ShowValues();
    void Apply();

    TScene& scene;
    int mode = kNone;
    Vec3 rememberedPosition;
    Matrix rememberedOrientation;
    Vec3 rememberedScale{1, 1, 1};
    // The texts the p boxes were given: a box still showing its text has
    // not been typed into, and reading it back would round the value to
    // the two decimals shown.
    std::string shown[3];
};
