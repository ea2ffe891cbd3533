// Models lit by the scene's lights, per pixel: the first texture of each
// material, tinted by "Color" (its alpha is the model's opacity), under the
// ambient colour "Ambient" and up to four direction lights ("DirColor",
// "Dir": where each light travels; unused entries are zero). Without an
// ambient light in the scene "Ambient" is the model's own colour.
// Normals are turned by the model's rotation "mRot".

common {
    #define kDirectionLights 4
    uniform mat4 matWorldViewProj;
    uniform mat4 mRot;
    uniform vec4 Color;
    uniform vec4 Ambient;
    uniform vec4 DirColor[kDirectionLights];
    uniform vec4 Dir[kDirectionLights];
    // The lit pixel with the first `count` direction lights. The count is a
    // constant in each program, so the loop unrolls and a scene pays per pixel
    // only for the lights it has; lights past the count are zero, so every
    // program gives the same picture.
    #define LIT_PIXEL(count) \
        in vec3 v_normal; \
        uniform sampler2D Texture0; \
        void main() { \
            float len = length(v_normal); \
            vec3 n = len > 1e-6 ? v_normal / len : vec3(0.0); \
            vec3 light = Ambient.rgb; \
            for (int i = 0; i < count; ++i) light += DirColor[i].rgb * max(dot(n, -Dir[i].xyz), 0.0); \
            vec4 tex = texture(Texture0, v_tex0) * v_color; \
            fragColor = vec4(tex.rgb * Color.rgb * light, tex.a * Color.a); \
        }
}

vertex Static {
    out vec3 v_normal;
    void main() {
        gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj;
        v_normal = (vec4(a_normal, 0.0) * mRot).xyz;
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Lit { LIT_PIXEL(kDirectionLights) }
pixel Lit0 { LIT_PIXEL(0) }
pixel Lit1 { LIT_PIXEL(1) }
pixel Lit2 { LIT_PIXEL(2) }
pixel Lit3 { LIT_PIXEL(3) }
pixel Lit4 { LIT_PIXEL(4) }

technique RenderEMD {
    pass P0 {
        vertex Static;
        pixel Lit;
    }
}

// The same drawing for a scene with exactly N direction lights (N = 0..4).
technique RenderEMD_Lights0 { pass P0 { vertex Static; pixel Lit0; } }
technique RenderEMD_Lights1 { pass P0 { vertex Static; pixel Lit1; } }
technique RenderEMD_Lights2 { pass P0 { vertex Static; pixel Lit2; } }
technique RenderEMD_Lights3 { pass P0 { vertex Static; pixel Lit3; } }
technique RenderEMD_Lights4 { pass P0 { vertex Static; pixel Lit4; } }
