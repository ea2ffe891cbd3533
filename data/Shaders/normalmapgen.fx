// The water's animated normal map: the 16-bit height field of stage 0
// (128 x 128, centred on mid-grey, repeating) turned into normals, drawn
// over the whole target as a screen quad. The normal (x across, y down the
// texture, z out of the surface) is stored as colour 0.5 + 0.5 n.

common {
    // Heights arrive as (height + 32768) / 65535; one step of this many
    // height units per texel is a slope of 1.
    const float kUnitsPerSlope = 4096.0;
    const float kTexel = 1.0 / 128.0;
}

vertex Screen {
    void main() {
        vec4 p = a_position;
        float w = p.w != 0.0 ? 1.0 / p.w : 1.0;
        vec2 ndc = vec2((p.x - velmor_Viewport.x) / velmor_Viewport.z * 2.0 - 1.0,
                        1.0 - (p.y - velmor_Viewport.y) / velmor_Viewport.w * 2.0);
        gl_Position = vec4(ndc * w, p.z * w, w);
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Normals {
    uniform sampler2D Heights0;
    float H(vec2 uv) { return texture(Heights0, uv).r * 65535.0; }
    void main() {
        float left = H(v_tex0 - vec2(kTexel, 0.0));
        float right = H(v_tex0 + vec2(kTexel, 0.0));
        float up = H(v_tex0 - vec2(0.0, kTexel));
        float down = H(v_tex0 + vec2(0.0, kTexel));
        vec3 n = normalize(vec3((left - right) / (2.0 * kUnitsPerSlope), (up - down) / (2.0 * kUnitsPerSlope), 1.0));
        fragColor = vec4(n * 0.5 + 0.5, 1.0);
    }
}

technique NormalMap {
    pass P0 {
        vertex Screen;
        pixel Normals;
        CULLMODE = NONE;
        ZENABLE = FALSE;
        ALPHABLENDENABLE = FALSE;
    }
}
