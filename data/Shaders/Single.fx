// Models: the first texture of each material, tinted by "Color" (its alpha
// is the model's opacity). No light of its own: the scene's lights reach a
// model through its "DynamicLghting" modifier (the DynamicLighting effect).

common {
    uniform mat4 matWorldViewProj;
    uniform vec4 Color;
}

vertex Static {
    void main() {
        gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj;
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Tinted {
    uniform sampler2D Texture0;
    void main() { fragColor = texture(Texture0, v_tex0) * v_color * Color; }
}

technique RenderEMD {
    pass P0 {
        vertex Static;
        pixel Tinted;
    }
}
