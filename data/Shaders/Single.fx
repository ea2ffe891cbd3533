// Models: the first texture of each material, tinted by "Color" (its alpha
// is the model's opacity), lit by a warm key light from the sun's side, a
// sky-to-ground fill and a touch of specular towards the eye.

common {
    uniform mat4 matWorldViewProj;
    uniform mat4 mWorld;
    uniform vec4 Color;
    uniform vec4 view_position;
}

vertex Static {
    out vec3 v_normal;
    out vec3 v_world;
    void main() {
        vec4 p = vec4(a_position.xyz, 1.0);
        gl_Position = p * matWorldViewProj;
        v_world = (p * mWorld).xyz;
        v_normal = (vec4(a_normal, 0.0) * mWorld).xyz;
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Lit {
    in vec3 v_normal;
    in vec3 v_world;
    uniform sampler2D Texture0;
    void main() {
        vec3 n = normalize(v_normal);
        vec3 toLight = vec3(0.3469, 0.7805, -0.5204);  // normalised (0.4, 0.9, -0.6)
        float key = max(dot(n, toLight), 0.0);
        vec3 fill = mix(vec3(0.30, 0.27, 0.24), vec3(0.42, 0.47, 0.56), 0.5 + 0.5 * n.y);
        vec3 eye = view_position.xyz - v_world;
        vec3 toEye = eye / max(length(eye), 1e-4);
        float shine = key > 0.0 ? pow(max(dot(reflect(-toLight, n), toEye), 0.0), 24.0) * 0.2 : 0.0;
        vec4 tex = texture(Texture0, v_tex0) * v_color;
        vec3 lit = tex.rgb * (fill + key * vec3(0.95, 0.88, 0.76)) + vec3(shine);
        fragColor = vec4(lit * Color.rgb, tex.a * Color.a);
    }
}

technique RenderEMD {
    pass P0 {
        vertex Static;
        pixel Lit;
    }
}
