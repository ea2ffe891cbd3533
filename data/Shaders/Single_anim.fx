// Animated models: the same look as Single, with every vertex skinned by
// up to four bones of the palette "Bones" before it is placed.

common {
    #define kMaxBones 64
    uniform mat4 matWorldViewProj;
    uniform vec4 Color;
    uniform mat4 Bones[kMaxBones];
}

vertex Skinned {
    mat4 Bone(float index) { return Bones[clamp(int(index), 0, kMaxBones - 1)]; }
    void main() {
        mat4 skin = Bone(a_blendIndices.x) * a_blendWeights.x + Bone(a_blendIndices.y) * a_blendWeights.y +
                    Bone(a_blendIndices.z) * a_blendWeights.z + Bone(a_blendIndices.w) * a_blendWeights.w;
        gl_Position = (vec4(a_position.xyz, 1.0) * skin) * matWorldViewProj;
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
        vertex Skinned;
        pixel Tinted;
    }
}
