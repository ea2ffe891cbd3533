// Terrain: tiling materials that blend where they meet, lit by the scene's
// lights, fogged by distance; also the terrain's decals and shadow overlay.
// Drawn in this order: "TerraDepth" (every triangle black, with its depth:
// the ground under the blend triangles), "Terra" (each material's opaque
// triangles), "TerraBlend" (each material's blend triangles, added by their
// vertex alpha: the shares of a triangle's materials sum to one),
// "LightedTerra" (every triangle again: the light multiplies what is there)
// and "FogTerra" (every triangle again: the fog colour laid over by
// distance). A terrain without blend triangles draws "LitTerra" (the
// opaque triangles and their light at once) in place of "Terra" and
// "LightedTerra". Decals ("TerraBlendAlpha") and the shadow overlay
// ("TerraShadow") draw later on the same triangles. "LitTerra" and
// "LightedTerra" also come as "LitTerra_LightsN" and "LightedTerra_LightsN"
// for a scene with exactly N direction lights (N = 0..4): the same picture
// with only the lights the scene has computed per pixel.
// Parameters: "matWorldViewProj", "mRot" (turns normals), "mWorldView"
// (distance to the eye), "Ambient", "DirColor" and "Dir" (the scene's
// lights; unused entries zero), "FogColor", "fgDistance" (where the fog
// becomes opaque), "FogOn" (decals: 1 when the terrain is fogged).

common {
    #define kDirectionLights 4
    uniform mat4 matWorldViewProj;
    uniform mat4 mRot;
    uniform mat4 mWorldView;
    uniform vec4 Ambient;
    uniform vec4 DirColor[kDirectionLights];
    uniform vec4 Dir[kDirectionLights];
    uniform vec4 FogColor;
    uniform float fgDistance;
    uniform float FogOn;

    vec3 Light(vec3 normal) {
        float len = length(normal);
        vec3 n = len > 1e-6 ? normal / len : vec3(0.0, 1.0, 0.0);
        vec3 light = Ambient.rgb;
        for (int i = 0; i < kDirectionLights; ++i)
            light += DirColor[i].rgb * max(dot(n, -Dir[i].xyz), 0.0);
        return light;
    }
    float FogShare(float distance) { return clamp(distance / max(fgDistance, 1e-3), 0.0, 1.0); }
    // "TexturedLit" with the first `count` direction lights: the count is a
    // constant in each program, so a scene pays per pixel only for the
    // lights it has (the rest are zero: every program gives one picture).
    #define TEXTURED_LIT(count) \
        in vec3 v_normal; \
        uniform sampler2D Texture0; \
        void main() { \
            float len = length(v_normal); \
            vec3 n = len > 1e-6 ? v_normal / len : vec3(0.0, 1.0, 0.0); \
            vec3 lit = Ambient.rgb; \
            for (int i = 0; i < count; ++i) lit += DirColor[i].rgb * max(dot(n, -Dir[i].xyz), 0.0); \
            vec3 ground = clamp(texture(Texture0, v_tex0).rgb * v_color.rgb, 0.0, 1.0); \
            vec3 light = clamp(lit * 0.5, 0.0, 1.0); \
            fragColor = vec4(min(ground * light * 2.0, 1.0), v_color.a); \
        }
    // "Lighting" likewise.
    #define LIGHTING(count) \
        in vec3 v_normal; \
        void main() { \
            float len = length(v_normal); \
            vec3 n = len > 1e-6 ? v_normal / len : vec3(0.0, 1.0, 0.0); \
            vec3 lit = Ambient.rgb; \
            for (int i = 0; i < count; ++i) lit += DirColor[i].rgb * max(dot(n, -Dir[i].xyz), 0.0); \
            fragColor = vec4(clamp(lit * 0.5, 0.0, 1.0), 1.0); \
        }
}

vertex Ground {
    out vec3 v_normal;
    out float v_distance;
    void main() {
        gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj;
        v_normal = (vec4(a_normal, 0.0) * mRot).xyz;
        v_distance = length((vec4(a_position.xyz, 1.0) * mWorldView).xyz);
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Black {
    void main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }
}

pixel Textured {
    uniform sampler2D Texture0;
    void main() {
        vec4 tex = texture(Texture0, v_tex0);
        fragColor = vec4(tex.rgb * v_color.rgb, v_color.a);
    }
}

// Half the light: the blend doubles it (dest x src + src x dest), so light
// up to twice the texture's brightness survives the clamp.
pixel Lighting {
    in vec3 v_normal;
    void main() { fragColor = vec4(clamp(Light(v_normal) * 0.5, 0.0, 1.0), 1.0); }
}

// "Textured" times "Lighting" as the blend of the two passes makes it.
pixel TexturedLit {
    in vec3 v_normal;
    uniform sampler2D Texture0;
    void main() {
        vec3 ground = clamp(texture(Texture0, v_tex0).rgb * v_color.rgb, 0.0, 1.0);
        vec3 light = clamp(Light(v_normal) * 0.5, 0.0, 1.0);
        fragColor = vec4(min(ground * light * 2.0, 1.0), v_color.a);
    }
}

pixel Lighting0 { LIGHTING(0) }
pixel Lighting1 { LIGHTING(1) }
pixel Lighting2 { LIGHTING(2) }
pixel Lighting3 { LIGHTING(3) }
pixel Lighting4 { LIGHTING(4) }
pixel TexturedLit0 { TEXTURED_LIT(0) }
pixel TexturedLit1 { TEXTURED_LIT(1) }
pixel TexturedLit2 { TEXTURED_LIT(2) }
pixel TexturedLit3 { TEXTURED_LIT(3) }
pixel TexturedLit4 { TEXTURED_LIT(4) }

pixel Fog {
    in float v_distance;
    void main() { fragColor = vec4(FogColor.rgb, FogShare(v_distance)); }
}

// Decals: the texture lit and fogged as the ground beneath, faded by the
// vertex alpha.
pixel Decal {
    in vec3 v_normal;
    in float v_distance;
    uniform sampler2D Texture0;
    void main() {
        vec4 tex = texture(Texture0, v_tex0) * v_color;
        vec3 c = tex.rgb * Light(v_normal);
        if (FogOn > 0.5) c = mix(c, FogColor.rgb, FogShare(v_distance));
        fragColor = vec4(c, tex.a);
    }
}

pixel Shadow {
    uniform sampler2D Texture0;
    void main() { fragColor = vec4(texture(Texture0, v_tex0).rgb, 1.0); }
}

technique TerraDepth {
    pass P0 {
        vertex Ground;
        pixel Black;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
    }
}

technique Terra {
    pass P0 {
        vertex Ground;
        pixel Textured;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique LitTerra {
    pass P0 {
        vertex Ground;
        pixel TexturedLit;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

// "LitTerra" for a scene with exactly N direction lights (N = 0..4).
technique LitTerra_Lights0 {
    pass P0 {
        vertex Ground;
        pixel TexturedLit0;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique LitTerra_Lights1 {
    pass P0 {
        vertex Ground;
        pixel TexturedLit1;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique LitTerra_Lights2 {
    pass P0 {
        vertex Ground;
        pixel TexturedLit2;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique LitTerra_Lights3 {
    pass P0 {
        vertex Ground;
        pixel TexturedLit3;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique LitTerra_Lights4 {
    pass P0 {
        vertex Ground;
        pixel TexturedLit4;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
        ZWRITEENABLE = TRUE;
        ZFUNC = LESSEQUAL;
    }
}

technique TerraBlend {
    pass P0 {
        vertex Ground;
        pixel Textured;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = SRCALPHA;
        DESTBLEND = ONE;
    }
}

technique LightedTerra {
    pass P0 {
        vertex Ground;
        pixel Lighting;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

// "LightedTerra" for a scene with exactly N direction lights (N = 0..4).
technique LightedTerra_Lights0 {
    pass P0 {
        vertex Ground;
        pixel Lighting0;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

technique LightedTerra_Lights1 {
    pass P0 {
        vertex Ground;
        pixel Lighting1;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

technique LightedTerra_Lights2 {
    pass P0 {
        vertex Ground;
        pixel Lighting2;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

technique LightedTerra_Lights3 {
    pass P0 {
        vertex Ground;
        pixel Lighting3;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

technique LightedTerra_Lights4 {
    pass P0 {
        vertex Ground;
        pixel Lighting4;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = SRCCOLOR;
    }
}

technique FogTerra {
    pass P0 {
        vertex Ground;
        pixel Fog;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = SRCALPHA;
        DESTBLEND = INVSRCALPHA;
    }
}

technique TerraBlendAlpha {
    pass P0 {
        vertex Ground;
        pixel Decal;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = SRCALPHA;
        DESTBLEND = INVSRCALPHA;
    }
}

technique TerraShadow {
    pass P0 {
        vertex Ground;
        pixel Shadow;
        CULLMODE = NONE;
        ZWRITEENABLE = FALSE;
        ZFUNC = LESSEQUAL;
        ALPHABLENDENABLE = TRUE;
        SRCBLEND = DESTCOLOR;
        DESTBLEND = ZERO;
    }
}
