// Texture and buffer locks: what a lock hands out, what its unlock sends
// to the GPU, and that a lock rewritten every frame neither reads back nor
// allocates nor loses the parts of the resource it did not lock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GfxTestHelpers.h"
#include "common/AllocationPeak.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"

namespace {
// Fills a level with a byte pattern that differs from byte to byte.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> v(bytes);
    // The step of 7 is odd, so a byte value comes back only after 256 bytes. With seed 0x11 the
    // level starts 0x11, 0x18, 0x1F, and data shifted by a few bytes fails the comparison.
    for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

// Vertices 0 to 5 form the left half of a 64 pixel square and 6 to 11 the right half, so a test
// can lock one quad as a single byte range and check the other for damage.
std::vector<ScreenVertex> TwoQuads(uint32_t left, uint32_t right) {
    std::vector<ScreenVertex> v;
    auto quad = [&](float x0, float x1, uint32_t c) {
        const ScreenVertex a{x0, 0, 0.5f, 1, c, 0, 0}, b{x1, 0, 0.5f, 1, c, 0, 0}, d{x0, 64, 0.5f, 1, c, 0, 0},
            e{x1, 64, 0.5f, 1, c, 0, 0};
        // Both triangles share the edge from b to d and wind the same way.
        v.insert(v.end(), {a, b, d, d, b, e});
    };
    quad(0, 32, left);
    quad(32, 64, right);
    return v;
}
}  // namespace

// The vector named expected mirrors the whole level: each write through the lock is repeated in
// it, so the final comparison also catches a change outside the rect.
TEST_F(GfxFixture, APartialTextureLockChangesItsRectAndKeepsTheRest) {
    struct Case {
        const char* what;
        D3DFORMAT format;
        uint32_t size;
        // Right and bottom are exclusive: {7, 0, 8, 1} is the single pixel in the top right corner
        // of an 8 by 8 level.
        GfxRect rect;
        uint32_t flags;
    };
    // The odd width case locks 3 pixels of two bytes, a 6 byte row that is no multiple of GL's
    // default row alignment of four. The DXT1 rects lie on 4 pixel block edges.
    const Case cases[] = {
        {"32-bit, inner rect", D3DFMT_A8R8G8B8, 8, {2, 3, 5, 6}, 0},
        {"32-bit, discarding", D3DFMT_A8R8G8B8, 8, {0, 5, 8, 8}, D3DLOCK_DISCARD},
        {"16-bit, one pixel", D3DFMT_R5G6B5, 8, {7, 0, 8, 1}, 0},
        {"16-bit, odd width", D3DFMT_R5G6B5, 6, {1, 1, 4, 5}, D3DLOCK_DISCARD},
        {"DXT1, one block", D3DFMT_DXT1, 16, {4, 8, 8, 12}, 0},
        {"DXT1, two block rows", D3DFMT_DXT1, 16, {8, 4, 16, 12}, D3DLOCK_DISCARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = dev->CreateTexture(c.size, c.size, 1, 0, c.format);
        ASSERT_TRUE(t);
        std::vector<uint8_t> expected = Pattern(t->LevelBytes(0), 0x11);
        // Known bytes must be in place before the lock, or the discarding cases could not show
        // that the surroundings survived.
        ASSERT_TRUE(t->Upload(0, 0, expected.data(), expected.size()));
        GfxLockedRect r;
        ASSERT_EQ(t->LockRect(0, &r, 0, &c.rect, c.flags), D3D_OK);
        // The pitch is that of the full level, not of the locked rect, so stepping down one row
        // skips the unlocked bytes beside it.
        const size_t pitch = GfxFormatRowBytes(c.format, c.size);
        ASSERT_EQ(size_t(r.Pitch), pitch);
        // Offsets are counted in bytes and in rows of blocks, so compressed formats need no
        // special path. For the DXT1 rect {4, 8, 8, 12}, with 8 bytes per block, x0 is 8, rowBytes
        // is 16 - 8 = 8, firstRow is 2 and rows is 1.
        const size_t x0 = GfxFormatRowBytes(c.format, uint32_t(c.rect.left));
        const size_t rowBytes = GfxFormatRowBytes(c.format, uint32_t(c.rect.right)) - x0;
        const uint32_t firstRow = GfxFormatRowCount(c.format, uint32_t(c.rect.top));
        const uint32_t rows = GfxFormatRowCount(c.format, uint32_t(c.rect.bottom)) - firstRow;
        for (uint32_t y = 0; y < rows; ++y) {
            // A lock that keeps the contents hands out what the level holds.
            if (!(c.flags & D3DLOCK_DISCARD)) {
                // pBits already points at the rect's top left corner, while expected starts at the
                // level's corner; only the latter needs firstRow and x0 added.
                EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(r.pBits) + y * pitch,
                                      &expected[(firstRow + y) * pitch + x0], rowBytes),
                          0);
            }
            // Each row gets its own value, 0xC3, 0xC4 and so on, so swapped or repeated rows show
            // up. The whole rect is written, as a discarding lock promises nothing about its old
            // contents.
            std::memset(static_cast<uint8_t*>(r.pBits) + y * pitch, 0xC3 + int(y), rowBytes);
            std::memset(&expected[(firstRow + y) * pitch + x0], 0xC3 + int(y), rowBytes);
        }
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        std::vector<uint8_t> back;
        ASSERT_TRUE(t->Read(0, 0, back));
        EXPECT_EQ(back, expected);
    }
}

TEST_F(GfxFixture, TextureLocksRefuseRectsOutsideTheLevelOrCuttingBlocks) {
    auto plain = dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8);
    auto dxt = dev->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1);
    // In order: left below zero, right past the width of 8, no height, right before left, then a
    // left edge and a bottom edge that cut through a 4 pixel block.
    const struct {
        GfxTexture* texture;
        GfxRect rect;
    } bad[] = {
        {plain.get(), {-1, 0, 4, 4}}, {plain.get(), {0, 0, 9, 4}}, {plain.get(), {0, 2, 4, 2}},
        {plain.get(), {5, 0, 4, 4}},  {dxt.get(), {2, 0, 8, 4}},   {dxt.get(), {0, 0, 8, 6}},
    };
    for (const auto& b : bad) {
        GfxLockedRect r;
        EXPECT_EQ(b.texture->LockRect(0, &r, 0, &b.rect), D3DERR_INVALIDCALL)
            << b.rect.left << "," << b.rect.top << "," << b.rect.right << "," << b.rect.bottom;
        // Nothing stays locked after a refusal.
        EXPECT_EQ(b.texture->LockRect(0, &r), D3D_OK);
        // The textures are shared between entries, so this lock must be released before the next
        // rect is tried.
        EXPECT_EQ(b.texture->UnlockRect(0), D3D_OK);
    }
}

TEST_F(GfxFixture, ADiscardingTextureLockGivesWhatWasWrittenAndAReadOnlyLockChangesNothing) {
    auto t = SolidTexture(0xFF00FF00, D3DFMT_A8R8G8B8, 4);
    GfxLockedRect r;
    ASSERT_EQ(t->LockRect(0, &r, 0, nullptr, D3DLOCK_DISCARD), D3D_OK);
    // The flat index relies on rows of 4 pixels following each other without padding. Every pixel
    // gets a different value, from 0xFF0000FF to 0xFF00010E.
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(r.pBits)[i] = 0xFF0000FFu + uint32_t(i);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    std::vector<uint8_t> back;
    ASSERT_TRUE(t->Read(0, 0, back));
    for (int i = 0; i < 16; ++i) {
        uint32_t px;
        std::memcpy(&px, &back[size_t(i) * 4], 4);
        EXPECT_EQ(px, 0xFF0000FFu + uint32_t(i)) << i;
    }
    // Read only: the pixels come back, and scribbling on them uploads nothing.
    ASSERT_EQ(t->LockRect(0, &r, 0, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(r.pBits)[5], 0xFF0000FFu + 5);
    // 64 bytes is the entire level, 4 by 4 pixels of four bytes.
    std::memset(r.pBits, 0, 64);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    std::vector<uint8_t> again;
    ASSERT_TRUE(t->Read(0, 0, again));
    EXPECT_EQ(again, back);
}

TEST_F(GfxFixture, RepeatedLocksAllocateNothing) {
    if (!AllocationPeak::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    auto t = dev->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8);
    auto vb = dev->CreateVertexBuffer(1024, kFvfScreen);
    // A failed ASSERT in here leaves only the lambda; the failure is recorded but the test carries
    // on.
    auto lockAll = [&] {
        GfxLockedRect r;
        for (uint32_t flags : {0u, uint32_t(D3DLOCK_DISCARD)})
            for (uint32_t level : {0u, 2u}) {
                ASSERT_EQ(t->LockRect(level, &r, 0, nullptr, flags), D3D_OK);
                static_cast<uint8_t*>(r.pBits)[0] = 1;
                ASSERT_EQ(t->UnlockRect(level), D3D_OK);
            }
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 112, &p, D3DLOCK_DISCARD), D3D_OK);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    lockAll();  // the first lock of a level makes its copy
    // The GL driver keeps a few bytes of its own per upload; a copy of a
    // level made per lock would be at least the smallest level locked.
    EXPECT_LT(AllocationPeak::During(lockAll), t->LevelBytes(2));
}

TEST_F(GfxFixture, BufferUnlocksUploadOnlyWhatWasLockedAndDrawsSeeTheWholeBuffer) {
    const std::vector<ScreenVertex> start = TwoQuads(0xFFFF0000, 0xFF00FF00);
    const size_t quadBytes = 6 * sizeof(ScreenVertex);
    // The draws in the loop below set no stream or vertex format, so they depend on what this
    // helper leaves bound and on vb staying alive.
    auto vb = Draw(D3DPT_TRIANGLELIST, start, kFvfScreen, 4);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(50, 10), 0, 255, 0, 0);

    struct Step {
        const char* what;
        uint32_t offset, bytes, flags;
        // Also the colour expected on the left after the step, which is why the read only step
        // repeats the colour before it.
        uint32_t leftColour;
        uint32_t drawnTriangles;  // from the first vertex
        uint64_t uploaded;        // bytes the unlock sends
    };
    // The steps share one buffer and run in order; each writing step brings a new colour, so a
    // lost upload would show the previous one.
    const Step steps[] = {
        // Rewriting the left quad sends only that quad; the right one keeps
        // what it had, whether or not the draw reads it.
        {"discard, draw the range", 0, uint32_t(quadBytes), D3DLOCK_DISCARD, 0xFF0000FF, 2, quadBytes},
        {"discard, draw past it", 0, uint32_t(quadBytes), D3DLOCK_DISCARD, 0xFFFFFF00, 4, quadBytes},
        {"plain partial lock", 0, uint32_t(quadBytes), 0, 0xFFFF00FF, 4, quadBytes},
        {"read only", 0, 0, D3DLOCK_READONLY, 0xFFFF00FF, 4, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const uint64_t before = vb->UploadedBytes();
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(s.offset, s.bytes, &p, s.flags), D3D_OK);
        auto* v = static_cast<ScreenVertex*>(p);
        // Only the colour is replaced, so the picture also depends on a discarding lock handing
        // out memory that still holds the positions.
        if (!(s.flags & D3DLOCK_READONLY))
            for (int i = 0; i < 6; ++i) v[i].color = s.leftColour;
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, s.drawnTriangles), D3D_OK);
        // Taken after the draw, so bytes sent late by the draw itself would count too.
        EXPECT_EQ(vb->UploadedBytes() - before, s.uploaded);
        Read();
        EXPECT_RGB_NEAR(At(10, 10), Red(s.leftColour), Green(s.leftColour), Blue(s.leftColour), 0);
        // With two triangles the right half is never drawn and stays at the clear colour.
        if (s.drawnTriangles == 4) {
            EXPECT_RGB_NEAR(At(50, 10), 0, 255, 0, 0);
        }
    }

    // An unlock told how much was written sends just that.
    const uint64_t before = vb->UploadedBytes();
    void* p = nullptr;
    // A size of 0 locks through to the end of the buffer, so the count passed to Unlock is what
    // limits the upload.
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    ASSERT_EQ(vb->Unlock(quadBytes), D3D_OK);
    EXPECT_EQ(vb->UploadedBytes() - before, quadBytes);
}

TEST_F(GfxFixture, AnIndexedDrawAfterAPartialDiscardingLockSeesTheWholeBuffer) {
    auto vb = dev->CreateVertexBuffer(uint32_t(12 * sizeof(ScreenVertex)), kFvfScreen);
    auto ib = dev->CreateIndexBuffer(12 * 2);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p), D3D_OK);
    const std::vector<ScreenVertex> v = TwoQuads(0xFFFF0000, 0xFF00FF00);
    std::memcpy(p, v.data(), v.size() * sizeof(ScreenVertex));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p), D3D_OK);
    // Each index names its own vertex: 0 to 5 read the half the later lock leaves out, 6 to 11 the
    // half it rewrites.
    for (uint16_t i = 0; i < 12; ++i) static_cast<uint16_t*>(p)[i] = i;
    ib->Unlock();
    // Only the right quad is rewritten.
    ASSERT_EQ(vb->Lock(uint32_t(6 * sizeof(ScreenVertex)), uint32_t(6 * sizeof(ScreenVertex)), &p, D3DLOCK_DISCARD),
              D3D_OK);
    for (int i = 0; i < 6; ++i) static_cast<ScreenVertex*>(p)[i].color = 0xFF0000FF;
    vb->Unlock();
    dev->SetFVF(kFvfScreen);
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    dev->SetIndices(ib.get());
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 0, 4), D3D_OK);
    Read();
    // Red shows the unlocked half survived the discard, and blue below shows the rewritten half
    // arrived at its own offset.
    EXPECT_RGB_NEAR(At(10, 10), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(50, 10), 0, 0, 255, 0);
}
