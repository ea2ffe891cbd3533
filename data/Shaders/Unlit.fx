// Backdrops such as a sky dome: the texture tinted by "Color", no light,
// both sides drawn (the camera sees the dome from inside).

common {
    uniform mat4 matWorldViewProj;
    uniform vec4 Color;
}

vertex Place {
    void main() {
        gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj;
        v_color = a_color;
        v_tex0 = a_texcoord0;
    }
}

pixel Flat {
    uniform sampler2D Texture0;
    void main() { fragColor = texture(Texture0, v_tex0) * v_color * Color; }
}

technique RenderEMD {
    pass P0 {
        vertex Place;
        pixel Flat;
        CULLMODE = NONE;
    }
}
