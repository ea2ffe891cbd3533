/*
 * Lays textured rectangles over a terrain by copying the grid cells beneath each one and giving
 * their vertices the decal's texture coordinates and alpha. Edits only mark a decal with rebuild;
 * Update remakes the marked ones and those on changed ground, within a vertex budget shared in
 * list order. It leaves sendPending for a decal whose vertex count is unchanged and uploadPending
 * when the buffer must be packed anew. Render calls Upload first, then draws each decal from its
 * own range of the one buffer. ApplyManipulator and SyncManipulator carry the selected decal's
 * place, angle and size from and to the editing handle.
 */
#include "nodes/terrain/TNode_GFX_TerraDecal.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/Manipulator.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/SceneReadLoss.h"

namespace {
constexpr float kDegToRadians = 0.017453292f;
}  // namespace

TNode_GFX_TerraDecal_Desc::TNode_GFX_TerraDecal_Desc() { AddCompatibleType(TNode_Terra::kTypeName); }

TNode_GFX_TerraDecal_Desc& TNode_GFX_TerraDecal_Desc::Instance() {
    static TNode_GFX_TerraDecal_Desc desc;
    return desc;
}

// The source must be a TNode_GFX_TerraDecal, since the cast is unchecked. Geometry belongs to the
// ground it was built on, so the copy drops it and marks each decal to be built on its own terrain
// at the next Update.
TNode_GFX* TNode_GFX_TerraDecal_Desc::Clone(TNode_GFX* source) {
    auto* copy = new TNode_GFX_TerraDecal;
    const auto* from = static_cast<TNode_GFX_TerraDecal*>(source);
    copy->decals = from->decals;
    for (TTerraDecal& d : copy->decals) {
        d.vertices.clear();
        d.rebuild = 1;
    }
    return copy;
}

TNode_GFX_Desc* TNode_GFX_TerraDecal::GetDesc() { return &TNode_GFX_TerraDecal_Desc::Instance(); }

void TNode_GFX_TerraDecal::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    RegisterRender(this, nullptr, RenderGFXCallback, kRenderLayer);
}

void TNode_GFX_TerraDecal::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    decals.clear();
}

void TNode_GFX_TerraDecal::LoadTexture(TTerraDecal& d, const char* texName) {
    // The texture is loaded by the stored name, the same one WriteProperties saves.
    CopyText(d.TexName, texName);
    d.texture = g_Textures.Load(d.TexName, kTextureFolder, true);
}

bool TNode_GFX_TerraDecal::AddDecal() {
    if (int(decals.size()) >= kMaxDecals) return false;
    decals.emplace_back();
    selected = int(decals.size()) - 1;
    return true;
}

bool TNode_GFX_TerraDecal::DeleteSelected() {
    if (selected < 0 || selected >= int(decals.size())) return false;
    decals.erase(decals.begin() + selected);
    selected = -1;
    // The decals behind the erased one move up in the list, and a full upload gives them new
    // places in the buffer. The selection is cleared because its index would now mean the next
    // decal.
    uploadPending = true;
    return true;
}

bool TNode_GFX_TerraDecal::CopySelected() {
    if (selected < 0 || selected >= int(decals.size()) || int(decals.size()) >= kMaxDecals) return false;
    // Copied into a local first, so growing the list cannot invalidate the source. The new decal
    // lies exactly on the old one and becomes the selected one, ready to be moved away.
    TTerraDecal copy = decals[size_t(selected)];
    copy.vertices.clear();
    copy.rebuild = 1;
    decals.push_back(copy);
    selected = int(decals.size()) - 1;
    return true;
}

void TNode_GFX_TerraDecal::SetAlpha(int index, float alpha) {
    if (index < 0 || index >= int(decals.size())) return;
    decals[size_t(index)].alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Alpha is stored in the vertex colours, so changing it means building the vertices again.
    decals[size_t(index)].rebuild = 1;
}

// Only what places and paints a decal is saved; its height, bounds and vertices come from the
// ground and are made again after loading.
void TNode_GFX_TerraDecal::WriteProperties(SceneWriter& w) {
    for (const TTerraDecal& d : decals) {
        w.WriteIndented(5, "<Decal>\n");
        w.WriteFloat(6, "x", d.x);
        w.WriteFloat(6, "z", d.z);
        w.WriteFloat(6, "dx", d.dx);
        w.WriteFloat(6, "dz", d.dz);
        w.WriteFloat(6, "angle", d.angle);
        w.WriteFloat(6, "alpha", d.alpha);
        w.WriteString(6, "TexName", d.TexName);
        w.WriteIndented(5, "</Decal>\n");
    }
}

void TNode_GFX_TerraDecal::ReadProperties(const TiXmlElement* props) {
    int skipped = 0;
    for (const TiXmlElement* e = props->FirstChildElement("Decal"); e; e = e->NextSiblingElement("Decal")) {
        if (int(decals.size()) >= kMaxDecals) {
            // Decals past the limit are counted rather than ending the loop, so that the log and
            // the read-loss note can give their number. The limit covers the whole list, including
            // decals present before the read.
            ++skipped;
            continue;
        }
        TTerraDecal d;
        // The sizes start from zero here, not from the values a fresh TTerraDecal carries, before
        // the file's values are read over them.
        d.dx = d.dz = 0;
        ReadFloat(e, "x", d.x);
        ReadFloat(e, "z", d.z);
        ReadFloat(e, "dx", d.dx);
        ReadFloat(e, "dz", d.dz);
        ReadFloat(e, "angle", d.angle);
        ReadFloat(e, "alpha", d.alpha);
        char tex[128] = "none";
        ReadString(e, "TexName", tex);
        LoadTexture(d, tex);
        decals.push_back(d);
    }
    if (skipped > 0) {
        g_Log.WriteLine("Decals: more than %d decals, %d ignored", kMaxDecals, skipped);
        NoteReadLoss(std::to_string(skipped) + " decals past " + std::to_string(kMaxDecals) + " dropped");
    }
    uploadPending = true;
}

// Returns false in one case only: the decal needs more vertices than room. True with no vertices
// means there is nothing to draw, because a value is not finite, the size is below kMinSize or the
// rectangle lies off the terrain. The rebuild mark is cleared first, and Update sets it again
// after a false.
bool TNode_GFX_TerraDecal::BuildGeometry(const TTerrainGrid& grid, TTerraDecal& d, size_t room) {
    d.vertices.clear();
    d.vertices.shrink_to_fit();
    d.rebuild = 0;
    const float values[] = {d.x, d.z, d.dx, d.dz, d.angle, d.alpha};
    for (float v : values)
        if (!std::isfinite(v)) return true;
    if (!(d.dx >= kMinSize) || !(d.dz >= kMinSize)) return true;
    d.y = grid.HeightAt(d.x, d.z);
    const float a = d.angle * kDegToRadians, ca = std::cos(a), sa = std::sin(a);
    // Half extents of the turned rectangle along x and z.
    const float ex = std::fabs(ca) * d.dx * 0.5f + std::fabs(sa) * d.dz * 0.5f;
    // At 90 degrees a rectangle of dx 4 and dz 2 reaches 1 along x and 2 along z.
    const float ez = std::fabs(sa) * d.dx * 0.5f + std::fabs(ca) * d.dz * 0.5f;
    const float halfX = grid.SizeX() * 0.5f, halfZ = grid.SizeZ() * 0.5f;
    if (d.x + ex < -halfX || d.x - ex > halfX || d.z + ez < -halfZ || d.z - ez > halfZ) return true;
    // First and last cell under the extent; an edge that falls exactly on
    // a vertex does not take in the cell beyond it.
    const auto cellOf = [](float g, int cells) { return int(std::clamp(std::floor(g), 0.0f, float(cells - 1))); };
    const auto lastCellOf = [](float g, int cells) { return int(std::clamp(std::ceil(g) - 1, 0.0f, float(cells - 1))); };
    // With halfX 50, cells 2 wide, x = 0 and ex = 4 the edges fall at 23 and 27, giving cells
    // 23..26. Rows count down from +z, so the z edges are taken from halfZ - z. The max keeps at
    // least one cell should rounding bring both edges onto the same vertex.
    const int c0 = cellOf((halfX + d.x - ex) / grid.CellW(), grid.NumX() - 1);
    const int c1 = std::max(c0, lastCellOf((halfX + d.x + ex) / grid.CellW(), grid.NumX() - 1));
    const int r0 = cellOf((halfZ - d.z - ez) / grid.CellD(), grid.NumZ() - 1);
    const int r1 = std::max(r0, lastCellOf((halfZ - d.z + ez) / grid.CellD(), grid.NumZ() - 1));
    const size_t count = size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1) * 6;
    // Tested before anything is reserved or read from the grid, so a decal that is over budget
    // costs little on each try.
    if (count > room) return false;
    // White, with alpha in the top byte, cut to a whole number: 0.5 gives 127.
    const uint32_t colour = uint32_t(std::clamp(d.alpha, 0.0f, 1.0f) * 255) << 24 | 0x00FFFFFFu;
    // The box begins flat at the height of the centre and is stretched in y by each vertex below.
    // In x and z it is the turned rectangle, not the whole cells, which is why Covers widens it by
    // a cell.
    d.boxMin = {d.x - ex, d.y, d.z - ez};
    d.boxMax = {d.x + ex, d.y, d.z + ez};
    d.vertices.reserve(count);
    TTerrainTriangle tris[2];
    for (int i = r0; i <= r1; ++i)
        for (int j = c0; j <= c1; ++j) {
            grid.CellTriangles(j, i, tris);
            for (const TTerrainTriangle& t : tris)
                for (int k = 0; k < 3; ++k) {
                    const Vec3 p = grid.Position(t.col[k], t.row[k]);
                    TTerrainVertex v{p, grid.Normal(t.col[k], t.row[k]), colour, 0, 0};
                    // Turns the offset from the centre back by the angle and scales it by the
                    // size, so the centre gets 0.5, 0.5. At angle 0 with dx 4, a vertex 2 to the
                    // right gets u = 0 and one 2 to the left u = 1. Cell corners outside the
                    // rectangle fall outside 0..1, where Render's transparent border hides them.
                    v.u = (d.dx * 0.5f + ca * (d.x - p.x) - sa * (p.z - d.z)) / d.dx;
                    v.v = (d.dz * 0.5f + sa * (d.x - p.x) + ca * (p.z - d.z)) / d.dz;
                    d.boxMin.y = std::min(d.boxMin.y, p.y);
                    d.boxMax.y = std::max(d.boxMax.y, p.y);
                    d.vertices.push_back(v);
                }
        }
    return true;
}

void TNode_GFX_TerraDecal::ApplyManipulator() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !manipulator || selected < 0 || selected >= int(decals.size())) return;
    Matrix toLocal;
    // A terrain matrix without an inverse leaves the decal as it is. Below, each coordinate is
    // taken only when finite and held on the terrain, so a bad handle position cannot push the
    // decal off it.
    if (!MatrixInverse(toLocal, terra->world)) return;
    TTerraDecal& d = decals[size_t(selected)];
    const Vec3 p = Vec3TransformCoord(manipulator->position, toLocal);
    const float halfX = terra->grid.SizeX() * 0.5f, halfZ = terra->grid.SizeZ() * 0.5f;
    if (std::isfinite(p.x)) d.x = std::clamp(p.x, -halfX, halfX);
    if (std::isfinite(p.z)) d.z = std::clamp(p.z, -halfZ, halfZ);
    // The manipulator's turned X axis, in the terrain's own space.
    const Vec3 axisWorld{manipulator->orientation.m[0][0], manipulator->orientation.m[0][1],
                         manipulator->orientation.m[0][2]};
    const Vec3 axis = Vec3TransformNormal(axisWorld, MatrixTranspose(terra->rotation));
    // When the handle's X axis points straight up or down it has no heading, and the decal keeps
    // its angle.
    if (std::fabs(axis.x) > 1e-6f || std::fabs(axis.z) > 1e-6f) {
        float a = std::fabs(axis.x) > 1e-6f ? std::atan(axis.z / axis.x) / kDegToRadians : (axis.z > 0 ? 90.0f : 270.0f);
        // The arc tangent alone covers -90 to 90 degrees, and the signs choose the half turn: an
        // axis of x = -1, z = 1 gives -45 and becomes 135, while x = 1, z = -1 gives -45 and
        // becomes 315.
        if (axis.x < 0)
            a += 180;
        else if (axis.x > 0 && axis.z < 0)
            a += 360;
        d.angle = a;
    }
    const float size = manipulator->scale.x;
    // One scale sets both sides, so a decal edited through the handle becomes square.
    if (std::isfinite(size)) d.dx = d.dz = std::clamp(size, kMinSize, kMaxSize);
    d.rebuild = 1;
}

void TNode_GFX_TerraDecal::SyncManipulator() {
    if (!manipulator) return;
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || selected < 0 || selected >= int(decals.size())) {
        manipulator->visible = false;
        return;
    }
    const TTerraDecal& d = decals[size_t(selected)];
    // Reads the ground as it is now, as d.y dates from the last build, and holds the handle half a
    // unit above it.
    const float y = terra->grid.HeightAt(d.x, d.z) + 0.5f;
    manipulator->position = Vec3TransformCoord({d.x, y, d.z}, terra->world);
    // Turned about the vertical so that its X axis lies along the angle.
    const float a = d.angle * kDegToRadians, ca = std::cos(a), sa = std::sin(a);
    Matrix turn;
    // Row 0 is the handle's X axis. At 30 degrees it is (0.866, 0, 0.5), from which
    // ApplyManipulator gets 0.5 / 0.866 and so 30 degrees again.
    turn.m[0][0] = ca;
    turn.m[0][2] = sa;
    turn.m[2][0] = -sa;
    turn.m[2][2] = ca;
    manipulator->orientation = turn * terra->rotation;
    manipulator->scale = {d.dx, d.dx, d.dx};
    manipulator->visible = true;
}

// Projects each decal's centre and compares it with cx, cy after the division by w, so both must
// be in that same projected space. The matrix must include the terrain's world, because decals are
// kept in terrain space. Where several match, the first in the list wins, not the nearest.
int TNode_GFX_TerraDecal::DecalAt(const Matrix& worldViewProj, float cx, float cy) const {
    for (size_t k = 0; k < decals.size(); ++k) {
        const TTerraDecal& d = decals[k];
        const float v[4] = {d.x, d.y, d.z, 1};
        float c[4] = {0, 0, 0, 0};
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) c[col] += v[row] * worldViewProj.m[row][col];
        if (!(c[3] > 1e-6f)) continue;  // behind the eye
        const float half = std::sqrt(d.dx * d.dx + d.dz * d.dz) / 4;
        if (std::fabs(c[0] / c[3] - cx) <= half && std::fabs(c[1] / c[3] - cy) <= half) return int(k);
    }
    return -1;
}

// Tells whether a decal must be remade for the changed vertices. Update calls it only when the
// terrain could name the region; otherwise every decal is rebuilt without asking.
bool TNode_GFX_TerraDecal::Covers(const TTerrainGrid& grid, const TTerraDecal& d, const TGridRegion& region) {
    if (region.Empty()) return false;
    if (d.vertices.empty()) return true;  // nothing known: remade
    // Two vertices beyond the changed ones: their normals move too.
    const float x0 = grid.VertexX(region.col0 - 2), x1 = grid.VertexX(region.col1 + 2);
    const float z1 = grid.VertexZ(region.row0 - 2), z0 = grid.VertexZ(region.row1 + 2);
    const float w = grid.CellW(), dd = grid.CellD();
    return d.boxMax.x + w >= x0 && d.boxMin.x - w <= x1 && d.boxMax.z + dd >= z0 && d.boxMin.z - dd <= z1;
}

void TNode_GFX_TerraDecal::Update(float) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra) return;
    // The geometry lies in the terrain's own space: only the ground's
    // changes matter, and of them only those under a decal.
    TGridRegion region;
    const bool serialMoved = terra->gridSerial != builtSerial;
    const bool whole = serialMoved && !terra->ChangedSince(builtSerial, region);
    builtSerial = terra->gridSerial;
    // The budget goes to the decals in list order; one past it draws
    // nothing until room is made before it.
    size_t used = 0;
    int over = 0;
    for (TTerraDecal& d : decals) {
        // Cannot wrap below zero: a decal that is built fits into room, one that does not fit ends
        // with no vertices, and one left alone is dropped further down if it is larger than room.
        // So used never passes kMaxVertices.
        const size_t room = kMaxVertices - used;
        if (whole || d.rebuild > 0 || (serialMoved && Covers(terra->grid, d, region))) {
            const size_t had = d.vertices.size();
            if (BuildGeometry(terra->grid, d, room)) {
                // The same cells again: its share of the buffer is rewritten in place.
                if (had > 0 && had == d.vertices.size())
                    d.sendPending = true;
                else
                    uploadPending = true;
            } else {
                // Tried again each update (the size test comes first and
                // costs nothing), so it is drawn once room is made.
                ++over;
                d.rebuild = 1;
                // Another full upload is needed only if the decal had vertices to give up. Without
                // that test, a decal that stays over budget would send the whole buffer again on
                // every update.
                uploadPending = uploadPending || had > 0;
            }
        } else if (d.vertices.size() > room) {
            // This decal did not change, but those before it grew and took its share. It gives up
            // its vertices and is marked, so the next Update tries it again.
            d.vertices.clear();
            d.vertices.shrink_to_fit();
            d.rebuild = 1;
            ++over;
            uploadPending = true;
        }
        used += d.vertices.size();
    }
    // Logged when the number changes, not on each update; once everything fits the count returns
    // to 0, and a later overflow is reported anew.
    if (over > 0 && over != overBudgetLogged)
        g_Log.WriteLine("Decals on %s: %d decals past the budget of %zu vertices are not drawn", owner->GetName(),
                        over, kMaxVertices);
    overBudgetLogged = over;
}

void TNode_GFX_TerraDecal::Upload() {
    if (!uploadPending) {
        // Only decals remade in place go again.
        constexpr auto kSize = uint32_t(sizeof(TTerrainVertex));
        for (TTerraDecal& d : decals) {
            if (!d.sendPending) continue;
            d.sendPending = false;
            // The offset comes from the last full upload. It still holds here, because in-place
            // sending is used only for a decal whose vertex count stayed the same.
            if (d.vertices.empty() || d.first + d.vertices.size() > capacity) continue;
            void* p = g_Buffers.Lock(buffer, d.first * kSize, uint32_t(d.vertices.size()) * kSize);
            if (!p) continue;
            std::memcpy(p, d.vertices.data(), d.vertices.size() * kSize);
            g_Buffers.Unlock(buffer);
        }
        return;
    }
    uploadPending = false;
    // Packs the decals one after another in list order: with 24, 96 and 6 vertices they start at
    // 0, 24 and 120, and total is 126.
    uint32_t total = 0;
    for (TTerraDecal& d : decals) {
        d.first = total;
        d.sendPending = false;
        total += uint32_t(d.vertices.size());
    }
    if (total == 0) return;
    // The buffer only grows; a smaller total reuses it, and what lies past the last decal is never
    // drawn, as each draw takes its own range.
    if (buffer < 0 || capacity < total) {
        if (g_Buffers.CreateVertexBuffer(buffer, VF_Static, total) < 0) {
            capacity = 0;
            return;
        }
        capacity = total;
    }
    auto* p = static_cast<TTerrainVertex*>(g_Buffers.Lock(buffer, 0, total * uint32_t(sizeof(TTerrainVertex))));
    if (!p) return;
    for (const TTerraDecal& d : decals) std::copy(d.vertices.begin(), d.vertices.end(), p + d.first);
    g_Buffers.Unlock(buffer);
}

void TNode_GFX_TerraDecal::Render() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || decals.empty() || !g_Device.GetDevice()) return;
    // Sending waits until drawing, so several updates between two frames cost one upload.
    Upload();
    if (capacity == 0) return;
    const TShaderRef effect = g_Shaders.FindEffect(TNode_Terra::kEffect);
    if (effect.index < 0) return;
    const Matrix saved = g_Device.GetWorld();
    g_Device.SetWorld(terra->world);
    terra->SetEffectParameters(effect);
    // A transparent border: the texture shows only inside the rectangle.
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    g_Device.SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0x00000000);
    g_Shaders.BeginTechnique(effect, "TerraBlendAlpha");
    while (g_Shaders.BeginPass(effect)) {
        g_Buffers.Bind(0, buffer);
        for (const TTerraDecal& d : decals) {
            // Skips decals with nothing to draw, and those whose range does not fit a buffer that
            // could not be made large enough.
            if (d.vertices.empty() || d.first + d.vertices.size() > capacity) continue;
            g_Textures.Bind(0, d.texture);
            g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, d.first, uint32_t(d.vertices.size() / 3));
        }
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    // The address modes are set to wrap, not to what they were before, so code that draws after
    // this finds wrap on stage 0. The world matrix, by contrast, is put back as it was.
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetWorld(saved);
}
