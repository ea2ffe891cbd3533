/*
 * Wraps one GL samples-passed query in the D3D9 issue and get-data protocol. Issue begins and ends
 * the count; GetData polls for it and WaitData blocks. Results can be read after an end has been
 * issued, and a new begin withdraws them.
 */
#include "platform/GfxQuery.h"

#include "platform/GfxDevice.h"
#include "platform/GfxGL.h"

GfxQuery::~GfxQuery() {
    if (!name || !contextAlive || !*contextAlive) return;
    if (active) device->EndActiveQuery(this);
    glDeleteQueries(1, &name);
}

GfxResult GfxQuery::Issue(uint32_t flags) {
    if (!contextAlive || !*contextAlive) return D3DERR_DEVICELOST;
    // Begin is tested first, so with both flags set the end is ignored.
    if (flags & D3DISSUE_BEGIN) {
        device->BeginActiveQuery(this);
        glBeginQuery(GL_SAMPLES_PASSED, name);
        active = true;
        issued = false;
    } else if (flags & D3DISSUE_END) {
        if (!active) return D3DERR_INVALIDCALL;
        device->EndActiveQuery(this);
        issued = true;
    }
    GFX_CHECK("GfxQuery::Issue");
    return D3D_OK;
}

GfxResult GfxQuery::GetData(uint32_t* visible, uint32_t flags) {
    if (!issued || !contextAlive || !*contextAlive) return D3DERR_INVALIDCALL;
    GLuint available = 0;
    // Asking for the result blocks until the GPU is done, so availability is checked first.
    if (!device->QueriesHeldPending()) glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        // Without a flush the commands may sit queued and a polling caller could wait for long.
        if (flags & D3DGETDATA_FLUSH) glFlush();
        return S_FALSE;
    }
    GLuint count = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &count);
    if (visible) *visible = count;
    return D3D_OK;
}

GfxResult GfxQuery::WaitData(uint32_t* visible) {
    if (!issued || !contextAlive || !*contextAlive) return D3DERR_INVALIDCALL;
    GLuint count = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &count);
    if (visible) *visible = count;
    return D3D_OK;
}
