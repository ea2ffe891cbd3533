/*
 * Edits the scene's manipulator through text boxes and pushes the result to the selection with
 * Apply. Open stores the starting values, fills the boxes and makes the dialog modal; from then on
 * Poll acts on Ok, Cancel and Enter, while ReadBack takes over move and scale values as they are
 * typed. Both find their boxes by ids built from mode, so mode is set before a box is touched and
 * cleared last in Close. The texts kept in shown tie ShowValues to ReadBack.
 */
#include "editor/TTransformDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "scene/TNode_GFX.h"
#include "scene/TScene.h"

namespace {
constexpr float kRadians = 0.017453292f;
constexpr float kMinScale = 0.01f;

const char* const kDialogs[4] = {"", "IDD_NODEMOVE", "IDD_NODEROTATE", "IDD_NODESCALE"};
const char* const kPrefix[4] = {"", "IDNDM_", "IDNDR_", "IDNDS_"};

// mode is 1..3 and axis 0..2: Box(kMove, "p", 1) gives "IDNDM_pY".
std::string Box(int mode, const char* which, int axis) {
    return std::string(kPrefix[mode]) + which + char('X' + axis);
}

// "%f" reading: 0 when the text does not start with a number.
float Parse(const char* text) {
    float v = 0;
    if (!text || std::sscanf(text, "%f", &v) != 1 || !std::isfinite(v)) return 0;
    return v;
}

// Returns the exact text it set, which ShowValues keeps for ReadBack to compare with.
std::string SetNumber(const std::string& id, float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f", double(v));
    g_GUI.SetText(id.c_str(), text);
    return text;
}

bool Entered(const std::string& id) { return g_GUI.IsCommand(id.c_str(), 5); }
}  // namespace

Matrix TTransformDialogs::FromAngles(float ax, float ay, float az) {
    return MatrixRotationX(-ax * kRadians) * MatrixRotationY(-ay * kRadians) * MatrixRotationZ(-az * kRadians);
}

// The y angle comes from asin and so lies in -90..90: a typed (0, 100, 0) reads back as y 80 with
// x and z turned by 180, the same rotation in other numbers. The clamp keeps a rounding error just
// past 1 from turning asin into NaN.
Vec3 TTransformDialogs::AnglesOf(const Matrix& m) {
    // m = Rx(p) Ry(q) Rz(r): m02 = -sin q, m01 / m00 = tan r, m12 / m22 = tan p.
    const float q = std::asin(std::clamp(-m(0, 2), -1.0f, 1.0f));
    const float r = std::atan2(m(0, 1), m(0, 0));
    const float p = std::atan2(m(1, 2), m(2, 2));
    return {-p / kRadians, -q / kRadians, -r / kRadians};
}

void TTransformDialogs::Open(int m) {
    // The range check also guards kDialogs and kPrefix, which are indexed by mode.
    if (m < kMove || m > kScale || !scene.selectedNode) return;
    // Switching dialogs keeps the edits made so far; Cancel in the new dialog goes back to the
    // values as they stand now.
    if (mode != kNone) Close(false);
    mode = m;
    Manipulator& man = scene.manipulator;
    rememberedPosition = man.position;
    rememberedOrientation = man.orientation;
    rememberedScale = man.scale;
    for (int a = 0; a < 3; ++a) {
        const std::string p = Box(mode, "p", a), o = Box(mode, "o", a);
        int pStyle = GUI_EditBox::kSignedReal;
        if (mode == kScale) {
            // The axes the node does not scale freely follow x and are not typed into.
            const bool free = a == 0 || (a == 1 && man.scaleMode >= 1) || (a == 2 && man.scaleMode >= 2);
            pStyle = free ? GUI_EditBox::kUnsignedReal : GUI_EditBox::kReadOnly;
            g_GUI.SetStyle(o.c_str(), free ? GUI_EditBox::kSignedReal : GUI_EditBox::kReadOnly);
        } else {
            g_GUI.SetStyle(o.c_str(), GUI_EditBox::kSignedReal);
        }
        g_GUI.SetStyle(p.c_str(), pStyle);
        g_GUI.SetText(o.c_str(), "0");
    }
    ShowValues();
    g_GUI.ShowWidget(kDialogs[mode], true);
    g_GUI.SetActive(kDialogs[mode], true);
    g_GUI.SetModal(kDialogs[mode], true);
}

void TTransformDialogs::ShowValues() {
    const Manipulator& man = scene.manipulator;
    Vec3 v = mode == kMove ? man.position : mode == kRotate ? AnglesOf(man.orientation) : man.scale;
    const float values[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) shown[a] = SetNumber(Box(mode, "p", a), values[a]);
}

void TTransformDialogs::Apply() {
    // A selected modifier takes precedence; the node gets the manipulator when no modifier is
    // selected.
    if (scene.selectedGFX)
        scene.selectedGFX->ApplyManipulator();
    else if (scene.selectedNode)
        scene.selectedNode->ApplyManipulator();
}

void TTransformDialogs::Close(bool restore) {
    if (mode == kNone) return;
    if (restore) {
        Manipulator& man = scene.manipulator;
        man.position = rememberedPosition;
        man.orientation = rememberedOrientation;
        man.scale = rememberedScale;
        Apply();
    }
    g_GUI.SetModal(kDialogs[mode], false);
    g_GUI.ShowWidget(kDialogs[mode], false);
    // Cleared last, because the dialog's id is looked up by mode in the calls above.
    mode = kNone;
}

void TTransformDialogs::Poll() {
    if (mode == kNone) return;
    // With the selection gone there is nothing to hand old values to, so the dialog closes without
    // restoring.
    if (!scene.selectedNode) {
        Close(false);
        return;
    }
    const std::string ok = std::string(kPrefix[mode]) + "Ok", cancel = std::string(kPrefix[mode]) + "Cancel";
    if (g_GUI.IsCommand(ok.c_str(), 2)) {
        Close(false);
        return;
    }
    if (g_GUI.IsCommand(cancel.c_str(), 2)) {
        Close(true);
        return;
    }
    Manipulator& man = scene.manipulator;
    bool offset = false, typed = false;
    for (int a = 0; a < 3; ++a) {
        offset = offset || Entered(Box(mode, "o", a));
        typed = typed || Entered(Box(mode, "p", a));
    }
    float o[3];
    for (int a = 0; a < 3; ++a) o[a] = Parse(g_GUI.GetText(Box(mode, "o", a).c_str()));
    // Offsets come before typed angles: if both boxes raise Enter in one frame, the offset is
    // applied and ShowValues overwrites the typed text.
    if (offset) {
        if (mode == kMove) {
            man.position = man.position + Vec3{o[0], o[1], o[2]};
        } else if (mode == kRotate) {
            man.orientation = man.orientation * FromAngles(o[0], o[1], o[2]);
        } else {
            // Each axis is held at 0.01 or more, so 0.5 with an offset of -0.8 gives 0.01 instead
            // of -0.3. With scaleMode 0, y and z then copy x: a scale of 1 with an x offset of 0.5
            // becomes 1.5 on all three.
            man.scale = {std::max(kMinScale, man.scale.x + o[0]), std::max(kMinScale, man.scale.y + o[1]),
                         std::max(kMinScale, man.scale.z + o[2])};
            if (man.scaleMode < 2) man.scale.z = man.scaleMode == 0 ? man.scale.x : man.scale.z;
            if (man.scaleMode == 0) man.scale.y = man.scale.x;
        }
        Apply();
        ShowValues();
        // Back to "0", so that another Enter does not add the same offset again.
        for (int a = 0; a < 3; ++a) g_GUI.SetText(Box(mode, "o", a).c_str(), "0");
    } else if (typed && mode == kRotate) {
        // Angles are taken here on Enter, as ReadBack leaves rotation out. The three boxes
        // together replace the orientation; one without a number counts as 0.
        float p[3];
        for (int a = 0; a < 3; ++a) p[a] = Parse(g_GUI.GetText(Box(mode, "p", a).c_str()));
        man.orientation = FromAngles(p[0], p[1], p[2]);
        Apply();
        ShowValues();
    }
}

// Leaves the box texts and shown alone, so a half-typed "1." is not rewritten as "1.00" under the
// user's cursor. A box that differs from shown is therefore parsed and applied again on each call.
void TTransformDialogs::ReadBack() {
    if (mode != kMove && mode != kScale) return;
    if (!scene.selectedNode) return;
    Manipulator& man = scene.manipulator;
    const Vec3 now = mode == kMove ? man.position : man.scale;
    // Starts from the current values, so axes that were not typed into keep their full precision.
    float p[3] = {now.x, now.y, now.z};
    bool typed = false;
    for (int a = 0; a < 3; ++a) {
        const char* text = g_GUI.GetText(Box(mode, "p", a).c_str());
        if (shown[a] == text) continue;
        p[a] = Parse(text);
        typed = true;
    }
    if (!typed) return;
    if (mode == kMove) {
        man.position = {p[0], p[1], p[2]};
    } else {
        Vec3 s{std::max(kMinScale, p[0]), std::max(kMinScale, p[1]), std::max(kMinScale, p[2])};
        if (man.scaleMode == 0) s.y = s.z = s.x;
        else if (man.scaleMode == 1) s.z = s.x;
        man.scale = s;
    }
    Apply();
}
