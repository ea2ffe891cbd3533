// The flat sea: a plane tile placed by "loc_matrix" whose look comes from
// the animated normal map (stage 0), the sky's cube map (stage 1) and the
// mirrored scene (stage 2, drawn from the same camera, so a point of the
// surface finds its mirror image at its own screen position), over the
// water colour "waterColor".

common {
    uniform mat4 loc_matrix;
    uniform mat4 view_proj_matrix;
    uniform vec4 view_position;
    uniform vec4 sun_vec;
    uniform vec4 waterColor;
    // The normal map's side in texels.
    const float kRippleTexels = 256.0;
}

vertex Surface {
    out vec3 v_world;
    out vec4 v_clip;
    void main() {
        vec4 p = vec4(a_position.xyz, 1.0);
        v_world = (p * loc_matrix).xyz;
        gl_Position = p * view_proj_matrix;
        v_clip = gl_Position;
        v_tex0 = a_texcoord0;
        v_color = a_color;
    }
}

pixel Water {
    in vec3 v_world;
    in vec4 v_clip;
    uniform sampler2D NormalMap0;
    uniform samplerCube Sky1;
    uniform sampler2D Reflection2;
    void main() {
        // The ripples fade out where a pixel spans more than a texel of the
        // normal map: there its finest noise would only glitter.
        vec3 ripple = texture(NormalMap0, v_tex0).xyz * 2.0 - 1.0;
        float texels = max(length(dFdx(v_tex0)), length(dFdy(v_tex0))) * kRippleTexels;
        float strength = 0.6 / max(1.0, texels * texels);
        vec3 n = normalize(vec3(ripple.x * strength, 1.0, ripple.y * strength));
        vec3 toEye = normalize(view_position.xyz - v_world);
        float facing = clamp(dot(n, toEye), 0.0, 1.0);
        float fresnel = 0.1 + 0.8 * pow(1.0 - facing, 3.0);

        vec3 sky = texture(Sky1, reflect(-toEye, n)).rgb;
        vec2 screen = vec2(0.5 + 0.5 * v_clip.x / v_clip.w, 0.5 - 0.5 * v_clip.y / v_clip.w);
        vec4 mirror = texture(Reflection2, clamp(screen + n.xz * 0.02, 0.001, 0.999));
        // What the mirror covers (its alpha) hides the sky; light added in
        // it (glowing sprites, which cover nothing) shows over the sky too.
        // The mirror is cleared to the water colour, taken off again here.
        vec3 reflected = sky * (1.0 - mirror.a) + max(mirror.rgb - waterColor.rgb * (1.0 - mirror.a), 0.0);

        vec3 colour = mix(waterColor.rgb * 0.6, reflected, fresnel);
        float sun = pow(max(dot(reflect(-toEye, n), normalize(sun_vec.xyz)), 0.0), 200.0);
        fragColor = vec4(colour + vec3(sun), 1.0);
    }
}

technique FlatOcean {
    pass P0 {
        vertex Surface;
        pixel Water;
        CULLMODE = NONE;
        ALPHABLENDENABLE = FALSE;
    }
}
