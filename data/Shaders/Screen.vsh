// Screen quads: pre-transformed vertices in pixels of the render target
// (y downward, reciprocal w) to clip space, with colour and texture
// coordinate passed on.
void main() {
    vec4 p = a_position;
    float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
    vec2 ndc = vec2((p.x - velmor_Viewport.x) / velmor_Viewport.z * 2.0 - 1.0,
                    1.0 - (p.y - velmor_Viewport.y) / velmor_Viewport.w * 2.0);
    gl_Position = vec4(ndc * w, p.z * w, w);
    v_color = a_color;
    v_tex0 = a_texcoord0;
}
