/*
 * Draws a list of glowing squares with one call and lets the editor change that list.
 * ReadProperties or the editing methods fill billboards, ResizeBuffer makes room for them, and
 * Render rewrites the vertices each time, since they depend on the camera and the current
 * brightness. Command sets a target power and a rate, and Update moves currentPower towards it
 * while the scene plays. The editing methods share selectedBillboard, which decides whether the
 * manipulator stands for one billboard or for the whole node.
 */
#include "nodes/sky/TNode_BillBoards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <tinyxml.h>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/Manipulator.h"
#include "engine/MathHelpers.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TPropertyCheck.h"
#include "nodes/sky/TSpriteStates.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"

namespace {
// The pool's static layout: position, normal, colour, texture coordinate.
struct SpriteVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
// 12 + 12 + 4 + 8 bytes. Padding or a new field would shift every vertex after the first against
// the layout the buffer is created with.
static_assert(sizeof(SpriteVertex) == 36, "static vertex layout is 36 bytes");

// The point-light flare's square: two triangles in the XY plane, facing
// the viewer once turned by the camera's orientation.
constexpr SpriteVertex kSquare[TNode_BillBoards::kVerticesPerBillboard] = {
    {{-1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 1}, {{-1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0},
    {{1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 1},  {{1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 0},
    {{1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 1},  {{-1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0}};

// A whole finite number, as the property checks take them.
bool ParseNumber(const char* text, float& out) {
    if (!text) return false;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    // strtof also reads "inf" and "nan", so finiteness needs its own test. On every failure out
    // stays untouched, which ReadProperties relies on to keep the previous value. "1.5 " is
    // accepted, "1.5x" is not.
    if (end == text || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    out = v;
    return true;
}

// "appear" and "vanish" take their duration in seconds; 0 when unreadable.
float Duration(const char* text) {
    float seconds = 0;
    // Unlike ParseNumber this ignores what follows the number: "2.5s" gives 2.5.
    if (std::sscanf(text, "%f", &seconds) != 1) return 0;
    return seconds;
}
}  // namespace

TNode_BillBoards_Desc& TNode_BillBoards_Desc::Instance() {
    static TNode_BillBoards_Desc desc;
    return desc;
}

TNode_Desc* TNode_BillBoards::GetDesc() { return &TNode_BillBoards_Desc::Instance(); }

void TNode_BillBoards::Init() {
    renderLayer = kRenderLayer;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    position = {0, 0, 0};
    // The name must be in place before LoadTexture, which reads TexName.
    CopyText(TexName, kDefaultTexture);
    LoadTexture();
    targetPower = currentPower = powerRate = init_overall_power = 1;
    dirty = 2;
}

void TNode_BillBoards::Release() { UnregisterRender(this, RenderNodeCallback, nullptr); }

void TNode_BillBoards::LoadTexture() { texture = g_Textures.Load(TexName, kTextureFolder, true); }

void TNode_BillBoards::ResizeBuffer() {
    if (billboards.empty() || !g_Device.GetDevice()) return;
    // The capacity is recorded only on success. A failure leaves it at 0, so Render tries again at
    // its next call and draws nothing until a buffer is there.
    if (g_Buffers.CreateVertexBuffer(vertices, VF_Static, uint32_t(billboards.size() * kVerticesPerBillboard)) >= 0)
        bufferCapacity = billboards.size();
    else
        bufferCapacity = 0;
}

void TNode_BillBoards::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "TexName", TexName);
    w.WriteFloat(5, "init_overall_power", init_overall_power);
    for (const Billboard& b : billboards) {
        w.WriteIndented(5, "<BillBoard>\n");
        w.WriteFloat(6, "x", b.x);
        w.WriteFloat(6, "y", b.y);
        w.WriteFloat(6, "z", b.z);
        w.WriteFloat(6, "size", b.size);
        w.WriteFloat(6, "power", b.power);
        w.WriteIndented(5, "</BillBoard>\n");
    }
}

void TNode_BillBoards::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, "");
    if (check.String("TexName", TexName)) LoadTexture();
    check.Float("init_overall_power", init_overall_power, 0);
    // Refusals from the property check and those found below are gathered into one string, so a
    // bad file costs one log line however many values it gets wrong.
    std::string refused = check.Refused();
    auto refuse = [&](const std::string& what) { refused += (refused.empty() ? "" : ", ") + what; };
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        position = {0, 0, 0};
        refuse("position (not a number)");
    }

    // A value a billboard leaves out is the one read last (0 at first).
    billboards.clear();
    // last is carried from one element to the next. If the first billboard has size 2 and the
    // second gives only x, the second also gets size 2; an unreadable value is treated in the same
    // way but is reported.
    Billboard last{0, 0, 0, 0, 0};
    size_t dropped = 0, index = 0;
    for (const TiXmlElement* e = props ? props->FirstChildElement("BillBoard") : nullptr; e;
         e = e->NextSiblingElement("BillBoard"), ++index) {
        // Elements past the limit are counted but not parsed, so bad values in them are not
        // reported.
        if (billboards.size() == kMaxBillboards) {
            ++dropped;
            continue;
        }
        for (auto [field, label] : {std::pair{&Billboard::x, "x"}, std::pair{&Billboard::y, "y"},
                                    std::pair{&Billboard::z, "z"}, std::pair{&Billboard::size, "size"},
                                    std::pair{&Billboard::power, "power"}}) {
            const char* text = PropertyValue(e, label);
            if (text && !ParseNumber(text, last.*field))
                refuse("BillBoard " + std::to_string(index + 1) + " " + label + " (not a number)");
        }
        billboards.push_back(last);
    }
    if (dropped) refuse(std::to_string(dropped) + " BillBoard elements beyond " + std::to_string(kMaxBillboards));
    if (!refused.empty()) g_Log.WriteLine("%s \"%s\": defaults kept for %s", kTypeName, name, refused.c_str());
    ResizeBuffer();
}

// With both powers equal Update has nothing to fade, so play begins at the stored brightness until
// a command changes the target.
void TNode_BillBoards::Start() { targetPower = currentPower = init_overall_power; }

void TNode_BillBoards::Stop() {
    // The target may still hold the value of the last command. Update leaves the brightness alone
    // while the scene is not playing, and Start sets both again.
    currentPower = init_overall_power;
    Show(true);
}

void TNode_BillBoards::Command(const char* command, int count, const TCommandParams params) {
    const bool appear = EqualsNoCase(command, "appear");
    if (!appear && !EqualsNoCase(command, "vanish")) {
        TNode::Command(command, count, params);
        return;
    }
    // Without a duration parameter the command is dropped here and does not reach the base class.
    if (count <= 0 || !params || params[0][0] == '\0') return;
    const float seconds = Duration(params[0]);
    targetPower = appear ? 1.0f : 0.0f;
    if (seconds > 0) {
        // The rate is for a full change between 0 and 1. "appear" with 4 seconds gives 0.25 per
        // second, so from a power of 0.5 it takes only 2 seconds.
        powerRate = 1.0f / seconds;
    } else {
        // No duration (or a negative or unreadable one): at once.
        powerRate = 1;
        currentPower = targetPower;
    }
}

void TNode_BillBoards::Update(float dt) {
    if (!g_Scene.playing) return;
    // min and max stop the fade exactly at the target: 0.9 plus a step of 0.25 ends at 1, not
    // 1.15. Once there, the else branch keeps it there.
    if (currentPower < targetPower)
        currentPower = std::min(targetPower, currentPower + dt * powerRate);
    else
        currentPower = std::max(targetPower, currentPower - dt * powerRate);
}

Vec3 TNode_BillBoards::WorldPosition(const Billboard& b) const {
    // Turned first, then moved. IntoFrame undoes these two steps in the opposite order, so the two
    // must change together.
    return Vec3TransformNormal({b.x, b.y, b.z}, rotation) + position;
}

// More than full brightness saturates rather than wrapping round.
uint32_t TNode_BillBoards::ColourOf(const Billboard& b) const {
    // The multiplication copies one byte into all four channels, alpha included: 0x80 becomes
    // 0x80808080.
    return TSpriteStates::Byte(b.power * currentPower) * 0x01010101u;
}

void TNode_BillBoards::Render() {
    lastDrawn = 0;
    if (billboards.empty() || !g_Device.GetDevice()) return;
    // Catches a list that has grown without a resize and a buffer that could not be created
    // earlier. If there is still too little room the next line gives up, as the loop would write
    // past the end.
    if (vertices < 0 || bufferCapacity < billboards.size()) ResizeBuffer();
    if (bufferCapacity < billboards.size()) return;
    auto* out = static_cast<SpriteVertex*>(g_Buffers.Lock(vertices, 0, 0, D3DLOCK_DISCARD));
    if (!out) return;
    const Matrix& view = g_Device.GetView();
    const Matrix facing = BillboardBasis(g_Device.GetInvView());  // the camera's orientation
    for (const Billboard& b : billboards) {
        const Vec3 at = WorldPosition(b);
        // Exactly in the camera's plane the square would stand edge-on.
        if (Vec3TransformCoord(at, view).z == 0) continue;
        // kSquare runs from -1 to 1, an edge of 2, so half the size is the right scale: size 3
        // gives 1.5 and an edge of 3. A z scale of 1 leaves the normal's length alone.
        const Matrix turn = MatrixScaling(b.size * 0.5f, b.size * 0.5f, 1) * facing;
        const uint32_t colour = ColourOf(b);
        for (const SpriteVertex& c : kSquare) {
            // out moves on only for billboards that are drawn, so skipped ones leave no gap and
            // the first lastDrawn * 6 vertices are exactly what the draw call needs.
            SpriteVertex& v = *out++;
            v = c;
            v.position = Vec3TransformCoord(c.position, turn) + at;
            v.normal = Vec3TransformNormal(c.normal, turn);
            v.colour = colour;
        }
        ++lastDrawn;
    }
    // Unlock comes before the test for nothing drawn, so that every successful Lock is matched.
    g_Buffers.Unlock(vertices, uint32_t(lastDrawn * std::size(kSquare) * sizeof(SpriteVertex)));
    if (lastDrawn == 0) return;
    TSpriteStates states(true);
    TSpriteStates::Additive();
    g_Textures.Bind(0, texture);
    g_Buffers.Bind(0, vertices);
    g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(2 * lastDrawn));
}

// ---- editing -------------------------------------------------------------

TNode_BillBoards::Billboard* TNode_BillBoards::Selected() {
    // The index can outlive its billboard, for example when ReadProperties loads a shorter list,
    // so it is checked at each use. The pointer returned is valid only until the list is next
    // added to or erased from.
    if (selectedBillboard < 0 || size_t(selectedBillboard) >= billboards.size()) return nullptr;
    return &billboards[size_t(selectedBillboard)];
}

namespace {
// A world point in the node's frame: its offset from the node turned back
// by the node's rotation.
Vec3 IntoFrame(const Vec3& world, const Vec3& origin, const Matrix& rotation) {
    Matrix inverse;
    const Vec3 d = world - origin;
    // A rotation that cannot be inverted leaves the offset unturned.
    if (!MatrixInverse(inverse, rotation)) return d;
    return Vec3TransformNormal(d, inverse);
}
}  // namespace

int TNode_BillBoards::AddBillboardAhead(const Vec3& eye, float yawDegrees, float pitchDegrees) {
    if (billboards.size() >= kMaxBillboards) return -1;
    constexpr float kDegrees = 0.017453292f;
    const float a = yawDegrees * kDegrees, b = pitchDegrees * kDegrees;
    // Yaw 0 and pitch 0 look along +x, yaw 90 along +z, and a positive pitch looks up. From an eye
    // at the origin the first case puts the billboard at (7, 0, 0) in the world.
    const Vec3 ahead{std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)};
    const Vec3 p = IntoFrame(eye + ahead * kAddDistance, position, rotation);
    billboards.push_back({p.x, p.y, p.z, 1.0f, 1.0f});
    ResizeBuffer();
    selectedBillboard = int(billboards.size()) - 1;
    SyncManipulator();
    return selectedBillboard;
}

bool TNode_BillBoards::DeleteSelected() {
    if (!Selected()) return false;
    billboards.erase(billboards.begin() + selectedBillboard);
    // Cleared before SyncManipulator, which would otherwise attach to the billboard that moved
    // into the freed index.
    selectedBillboard = -1;
    SyncManipulator();
    ResizeBuffer();
    return true;
}

void TNode_BillBoards::SelectPrevious() {
    if (billboards.empty()) return;
    const int n = int(billboards.size());
    // With 5 billboards, 0, -1 and an outdated index such as 9 all lead to 4.
    selectedBillboard = (selectedBillboard <= 0 || selectedBillboard >= n) ? n - 1 : selectedBillboard - 1;
    SyncManipulator();
}

void TNode_BillBoards::SelectNext() {
    if (billboards.empty()) return;
    const int n = int(billboards.size());
    selectedBillboard = (selectedBillboard < 0 || selectedBillboard >= n - 1) ? 0 : selectedBillboard + 1;
    SyncManipulator();
}

bool TNode_BillBoards::ApplySelectedToOthers() {
    const Billboard* s = Selected();
    if (!s) return false;
    // Copied out first because s points into the list that the loop writes to.
    const float size = s->size, power = s->power;
    for (Billboard& b : billboards) b.size = size, b.power = power;
    return true;
}

int TNode_BillBoards::PickBillboard(const Matrix& viewProjection, float px, float py) const {
    int best = -1;
    float nearest = 500000.0f;
    for (size_t i = 0; i < billboards.size(); ++i) {
        const Billboard& b = billboards[i];
        const Vec3 at = WorldPosition(b);
        const Vec4 c = Vec4Transform({at.x, at.y, at.z, 1}, viewProjection);
        // Keeps only points in front and nearer than the best so far, so of two at equal depth the
        // earlier one wins. The test is negated so that a depth that is not a number is skipped
        // too.
        if (!(c.z > 0 && c.z < nearest) || c.w == 0) continue;
        const float s = b.size;
        // Clip coordinates over w run from -1 to 1 and are mapped to 0 to 1. With c.x 0, c.w 10
        // and size 1 the pointer must lie between 0.45 and 0.55. The next line flips y, because
        // screen fractions grow downwards.
        const bool inX = ((c.x - s) / c.w + 1) / 2 < px && px < ((c.x + s) / c.w + 1) / 2;
        const bool inY = (1 - (c.y + s) / c.w) / 2 < py && py < (1 - (c.y - s) / c.w) / 2;
        if (inX && inY) {
            best = int(i);
            nearest = c.z;
        }
    }
    return best;
}

void TNode_BillBoards::SyncManipulator() {
    if (!manipulator) return;
    if (const Billboard* b = Selected()) {
        // A billboard has no orientation or scale of its own, so the manipulator gets neutral ones
        // and only its position counts on the way back in ApplyManipulator.
        manipulator->orientation = Matrix();
        manipulator->position = WorldPosition(*b);
        manipulator->scale = {1, 1, 1};
        manipulator->visible = true;
        return;
    }
    GiveManipulatorTransform(true, false);
}

void TNode_BillBoards::ApplyManipulator() {
    if (!manipulator) return;
    if (Billboard* b = Selected()) {
        // The manipulator works in world space while billboards are stored in the node's frame.
        // This branch comes before the movable test, so that flag holds back only the node itself.
        const Vec3 p = IntoFrame(manipulator->position, position, rotation);
        b->x = p.x, b->y = p.y, b->z = p.z;
        return;
    }
    if (!movable) return;
    SetPosition(manipulator->position.x, manipulator->position.y, manipulator->position.z);
    rotation = manipulator->orientation;
    dirty = 1;
    // A dt of 0 makes the fade step zero, so dragging the node does not change its brightness.
    Update(0);
}
