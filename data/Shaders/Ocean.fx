// The spectral ocean: one patch of the wave grid placed by "loc_matrix",
// shaded with the animated normal map (stage 0), the sky's cube map
// (stage 1), the mirrored scene (stage 2, drawn from the same camera, so a
// point of the surface finds its mirror image at its own screen position)
// and foam on the crests (stage 3). Deep water takes "waterColor", water
// seen from above "waterColor2"; "refPow" scales how much the surface
// mirrors, "penaPow" how much foam shows.

common {
    uniform mat4 loc_matrix;
    uniform mat4 view_proj_matrix;
    uniform vec4 view_position;
    uniform vec4 sun_vec;
    uniform vec4 waterColor;
    uniform vec4 waterColor2;
    uniform float refPow;
    uniform float penaPow;
    // The normal map's side in texels.
    const float kRippleTexels = 256.0;
    const float kCellTexture = 0.09375;
}

vertex Surface {
    out vec3 v_world;
    out vec3 v_normal;
    out vec4 v_clip;
    void main() {
        vec4 p = vec4(a_position.xyz, 1.0);
        v_world = (p * loc_matrix).xyz;
        v_normal = a_normal;
        gl_Position = p * view_proj_matrix;
        v_clip = gl_Position;
        v_tex0 = a_texcoord0;
        v_color = a_color;
    }
}

pixel Water {
    in vec3 v_world;
    in vec3 v_normal;
    in vec4 v_clip;
    uniform sampler2D NormalMap0;
    uniform samplerCube Sky1;
    uniform sampler2D Reflection2;
    uniform sampler2D Foam3;
    void main() {
        // Ripples of the normal map (x across, y along the texture) on the
        // waves, fading out where a pixel spans more than a texel of the
        // map: there its finest noise would only glitter.
        vec2 uv = v_tex0 * 2.0;
        vec3 ripple = texture(NormalMap0, uv).xyz * 2.0 - 1.0;
        float texels = max(length(dFdx(uv)), length(dFdy(uv))) * kRippleTexels;
        float strength = 1.0 / max(1.0, texels * texels);
        // The waves' own slopes calm down the same way where a pixel spans
        // more than a cell of the wave grid (kCellTexture of the texture
        // coordinates a cell).
        float cells = max(length(dFdx(v_tex0)), length(dFdy(v_tex0))) / kCellTexture;
        vec3 wave = normalize(v_normal);
        wave = normalize(vec3(wave.x, wave.y * max(1.0, cells * cells), wave.z));
        vec3 n = normalize(wave + vec3(ripple.x, 0.0, ripple.y) * (0.5 * strength));
        vec3 toEye = normalize(view_position.xyz - v_world);
        float facing = clamp(dot(n, toEye), 0.0, 1.0);
        float fresnel = clamp((0.05 + 0.95 * pow(1.0 - facing, 4.0)) * refPow, 0.0, 1.0);

        vec3 sky = texture(Sky1, reflect(-toEye, n)).rgb;
        vec2 screen = vec2(0.5 + 0.5 * v_clip.x / v_clip.w, 0.5 - 0.5 * v_clip.y / v_clip.w);
        vec4 mirror = texture(Reflection2, clamp(screen + n.xz * 0.02, 0.001, 0.999));
        // What the mirror covers (its alpha) hides the sky; light added in
        // it (glowing sprites, which cover nothing) shows over the sky too.
        // The mirror is cleared to black.
        vec3 reflected = sky * (1.0 - mirror.a) + mirror.rgb;

        vec3 body = mix(waterColor.rgb, waterColor2.rgb, facing);
        vec3 colour = mix(body, reflected, fresnel);
        float sun = pow(max(dot(reflect(-toEye, n), normalize(sun_vec.xyz)), 0.0), 150.0);
        float crest = smoothstep(0.4, 1.6, v_world.y);
        float foam = texture(Foam3, v_tex0).r * penaPow * (0.3 + 2.0 * crest);
        fragColor = vec4(colour + vec3(sun) + vec3(foam), 1.0);
    }
}

technique Ocean {
    pass P0 {
        vertex Surface;
        pixel Water;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
    }
}
